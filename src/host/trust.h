// Which links a run follows and which folders it acts in, so that a run as
// root never reads or writes, on another user's behalf, a file that user
// could not read or write themselves.
//
// A symbolic link is followed only when it belongs to the user the run acts
// as or to root, or, in a folder with the sticky bit (as /tmp), to the
// folder's owner: the kernel's protected-symlinks rule, applied whether the
// kernel's own is on or not, to every part of a path. In a folder without
// the sticky bit a link of the folder's owner is not enough: that owner
// could point it anywhere the run may write.
//
// A run as root acts only in folders no other user may change: root's own,
// writable by no group but root's and by no others. It reads and writes no
// file in a folder with the sticky bit that others may write (as /tmp),
// where another user may have made the name first, but passes through it
// to a folder of root's, which no other user may rename or replace there.
// Folders that users keep are for a run as that user (kestrel --user=NAME
// as root, or the user's own timer).
#pragma once

#include <cstdint>

#include "host/file_system.h"

namespace kestrel {

// Whether a run acting as `user` follows the symbolic link `link` (its
// link_status) in the folder `folder` (its status).
bool may_follow_link(const FileStatus& link, const FileStatus& folder, uint32_t user);

// Whether a run acting as `user` may act in the folder `folder` (its
// status): kDenied for root in a folder another user may change.
Status may_act_in(const FileStatus& folder, uint32_t user);
// Whether a run acting as `user` may pass through the folder `folder` to a
// folder in it, one root owns when `user` is root.
Status may_pass_through(const FileStatus& folder, uint32_t user);

}  // namespace kestrel
