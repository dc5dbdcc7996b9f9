// SPDX-License-Identifier: MIT
// A copy of a built program that another user can run. The build tree may
// lie where no other user can go (a clone under /root, or under any
// directory of mode 0700), so a case that runs the program as another user
// runs a copy in its own temporary tree instead. Not on Windows.
#ifndef ACESSO_TESTS_REACHABLE_PROGRAM_H_
#define ACESSO_TESTS_REACHABLE_PROGRAM_H_

#include <filesystem>
#include <string>

namespace acesso {

// Copies the program file to dir/<its file name>, unless an up-to-date copy
// is there already, and returns the copy's path. The copy and dir (made if
// missing) are open to every user to read and search; dir's parents are as
// they are (whyOthersCannotReach tells). Throws std::runtime_error when the
// copy cannot be made.
std::filesystem::path reachableCopy(std::filesystem::path const& program,
                                    std::filesystem::path const& dir);

// The first directory from the root down to dir (dir included) that users
// other than its owner and group may not search, said as the reason why a
// case that runs a program there as another user cannot run; "" when every
// user may reach dir.
std::string whyOthersCannotReach(std::filesystem::path const& dir);

}  // namespace acesso

#endif  // ACESSO_TESTS_REACHABLE_PROGRAM_H_
