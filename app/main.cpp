#include "app/entry.h"
#include "platform/host/standard_streams.h"

int main(int argc, char** argv) { replivo::host::OpenClosedStandardStreams(); return replivo::HiAsm(argc, argv); }
