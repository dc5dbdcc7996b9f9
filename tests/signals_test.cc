// SPDX-License-Identifier: MIT
#include "port/signals.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>

#include <cstring>
#include <string>

namespace acesso {

namespace {

// The action that signo has now.
struct sigaction actionOf(int signo) {
  struct sigaction now;
  std::memset(&now, 0, sizeof now);
  sigaction(signo, nullptr, &now);
  return now;
}

bool sameAction(struct sigaction const& a, struct sigaction const& b) {
  if ((a.sa_flags & SA_SIGINFO) != (b.sa_flags & SA_SIGINFO)) return false;
  return (a.sa_flags & SA_SIGINFO) != 0 ? a.sa_sigaction == b.sa_sigaction
                                        : a.sa_handler == b.sa_handler;
}

extern "C" void somebodyElses(int) {}

// Sets signo's action to handler while it lives, and puts back what was
// there.
class ActionWhileAlive {
 public:
  ActionWhileAlive(int signo, void (*handler)(int)) : signo_(signo) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signo_, &action, &before_);
  }
  ~ActionWhileAlive() { sigaction(signo_, &before_, nullptr); }
  ActionWhileAlive(ActionWhileAlive const&) = delete;
  ActionWhileAlive& operator=(ActionWhileAlive const&) = delete;

 private:
  int const signo_;
  struct sigaction before_;
};

// Arming takes over only the signals at their default action, and disarming
// puts back exactly what each had: the default, an ignored signal, another
// handler.
TEST(SignalsTest, RemovalTakesOnlyDefaultActionsAndPutsEachBack) {
  struct Case {
    char const* what;
    int signo;
    void (*handler)(int);
    bool taken;
  } const cases[] = {
      {"at its default", SIGUSR2, SIG_DFL, true},
      {"ignored", SIGHUP, SIG_IGN, false},
      {"another handler's", SIGUSR1, somebodyElses, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ActionWhileAlive set(c.signo, c.handler);
    struct sigaction const before = actionOf(c.signo);
    {
      Signals::HeldBack held;
      ASSERT_TRUE(Signals::armRemoval(-1, "no-such-file"));
    }
    EXPECT_EQ(!sameAction(actionOf(c.signo), before), c.taken);
    Signals::disarmRemoval();
    EXPECT_TRUE(sameAction(actionOf(c.signo), before));
  }
}

// The bus guard, held by two mappings and then by none, and held while the
// removal is armed and disarmed in between: SIGBUS ends with the action it
// had before either.
TEST(SignalsTest, BusGuardAndRemovalTogetherPutSigbusBack) {
  struct sigaction const before = actionOf(SIGBUS);
  Signals::holdBusGuard();
  Signals::holdBusGuard();
  EXPECT_FALSE(sameAction(actionOf(SIGBUS), before));
  {
    Signals::HeldBack held;
    ASSERT_TRUE(Signals::armRemoval(-1, "no-such-file"));
  }
  Signals::releaseBusGuard();
  EXPECT_FALSE(sameAction(actionOf(SIGBUS), before));
  Signals::disarmRemoval();
  EXPECT_FALSE(sameAction(actionOf(SIGBUS), before));
  Signals::releaseBusGuard();
  EXPECT_TRUE(sameAction(actionOf(SIGBUS), before));
}

TEST(SignalsTest, NameTooLongToKeepArmsNothing) {
  struct sigaction const before = actionOf(SIGUSR2);
  EXPECT_FALSE(Signals::armRemoval(-1, std::string(4096, 'n')));
  EXPECT_TRUE(sameAction(actionOf(SIGUSR2), before));
}

}  // namespace

}  // namespace acesso
#endif
