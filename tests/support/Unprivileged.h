// Runs a piece of a test as an ordinary user, so that file permissions are
// enforced even when the tests run as the superuser (who may read anything).
#pragma once

#include <functional>
#include <string>

namespace orvtest {

// Runs AFn in a child process; when this process is the superuser, the child
// first becomes the unprivileged user "nobody". Answers AFn's result, or -1
// when the child could not run or did not end normally. The folders AFn uses
// must be open to that user (see OpenToEveryone).
int RunUnprivileged(const std::function<int()>& AFn);

// Lets every user create and delete files in APath.
void OpenToEveryone(const std::string& APath);

}  // namespace orvtest
