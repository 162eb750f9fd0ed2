// The safe writing of one file that several programs share, so that a
// reader always finds a whole file. Bytes in, bytes out: nothing here
// knows what the file holds. Its pieces, each a file of its own:
//   file_target     the file found through its folder and the links that
//                   may be followed, how it is read;
//   file_lock       the lock the saves take turns by;
//   replace_write   temporaries and the replace by a rename;
//   in_place_write  the write into the file itself;
//   write_steps     the steps that change the disk, and the test hook.
#pragma once

#include "library/file_lock.h"
#include "library/file_target.h"
#include "library/in_place_write.h"
#include "library/replace_write.h"
#include "library/write_steps.h"
