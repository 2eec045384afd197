// The forwarding wrapper is part of the layer now; kept for includes that
// still name this path.
#pragma once

#include "platform/fs/file_system_wrapper.h"
