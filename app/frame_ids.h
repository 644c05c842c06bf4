// The frame's command table lives below app/'s sub-libraries, in
// app/commands/frame_ids.h; the program's own files reach it from here.
#pragma once

#include "app/commands/frame_ids.h"
