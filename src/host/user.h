// Acting as another user: a run as root over folders a user keeps acts as
// that user throughout, with that user's groups, as if the user had started
// it, so the host lets it read and write only what the user may.
#pragma once

#include <string>

namespace kestrel {

// Makes this process act as the user `name` (a user name or number) for
// good. Nothing to do when it acts as that user already; only root may
// become another. Returns what went wrong, or "".
std::string act_as_user(const std::string& name);

}  // namespace kestrel
