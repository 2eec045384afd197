#include "app/entry.h"

int main(int argc, char** argv) { return replivo::HiAsm(argc, argv); }
