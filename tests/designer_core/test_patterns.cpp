// The designer's model-view-controller hub: routing order, command and
// payload lifetimes, registration and notification.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "designer/core/patterns.h"

namespace qb::designer {
namespace test_patterns {
namespace {

using TLog = std::vector<std::string>;

// A payload that records its destruction.
struct TTracked : TObject {
  // The log is held by reference and must outlive the payload. The counter is optional and is left
  // alone when null.
  TTracked(TLog& log, int* count = nullptr) : FLog(log), FCount(count) {}
  // Writing to the same log as the handlers puts the moment of destruction in sequence with the
  // handler calls, so one list comparison checks both.
  ~TTracked() override {
    FLog.push_back("freed");
    if (FCount) ++*FCount;
  }
  TLog& FLog;
  int* FCount;
};

// Logs "<command>:<label>" for every command and checks that the four
// handlers see the same command.
class TRecorder : public TController {
 public:
  TRecorder(TLog& log, std::string label) : FLog(log), FLabel(std::move(label)) {}
  // Runs after the log entry is written, so whatever a nested send logs comes behind the entry of
  // the command that caused it.
  std::function<void(TRecorder&, TCommand&)> OnCommand;
  int TextCalls = 0, PointerCalls = 0, ObjectCalls = 0;

 protected:
  void HandleCommand(TCommand& command) override {
    FLog.push_back(command.GetName() + ":" + FLabel);
    if (OnCommand) OnCommand(*this, command);
  }
  void HandleText(const std::string&, const std::string&) override { ++TextCalls; }
  void HandlePointer(const std::string&, void*) override { ++PointerCalls; }
  void HandleObject(const std::string&, TObject*) override { ++ObjectCalls; }

 private:
  TLog& FLog;
  std::string FLabel;
};

// Adds nothing but a class of its own, which the lookup by class needs to tell a derived
// controller from its base.
class TDerivedRecorder : public TRecorder {
 public:
  using TRecorder::TRecorder;
};

// The order of the members matters. They are destroyed in reverse, so the log outlives the centre
// and the recorders it owns, which hold a reference to the log. The pointers in controllers do not
// own anything.
struct THub {
  TLog log;
  TControlCenter centre;
  std::vector<TRecorder*> controllers;
  void Add(int n) {
    for (int i = 0; i < n; ++i) {
      // Labels count from 1, as the ids do in a fresh centre: the third controller added has the
      // label "3" and the id 3.
      const std::string label = std::to_string(controllers.size() + 1);
      controllers.push_back(
          static_cast<TRecorder*>(centre.Register(std::make_unique<TRecorder>(log, label))));
    }
  }
};

TEST(DesignerPatterns, RoutingReachesEveryControllerOnceInOrderAndEndsTheCommand) {
  struct TCase {
    const char* what;
    int registered;
    // -1: the control centre, 0: an unregistered controller, n: the n-th.
    int sender;
    TLog expected;
  };
  const TCase cases[] = {
      {"through the third of five", 5, 3, {"c:1", "c:2", "c:3", "c:4", "c:5", "freed"}},
      {"through the control centre", 5, -1, {"c:1", "c:2", "c:3", "c:4", "c:5", "freed"}},
      {"through an unregistered controller", 5, 0, {"c:loose", "freed"}},
      {"with none registered", 0, -1, {"freed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    THub hub;
    hub.Add(c.registered);
    TRecorder loose(hub.log, "loose");
    // A sender of 3 picks controllers[2]. Its command still starts at the first controller, so the
    // position of the sender does not show in the log.
    TController* sender = c.sender == -1 ? static_cast<TController*>(&hub.centre)
                          : c.sender == 0 ? &loose
                                          : hub.controllers[static_cast<size_t>(c.sender - 1)];
    // The raw pointer passes to the command, whose last argument makes it the owner. The test must
    // not delete it.
    auto* payload = new TTracked(hub.log);
    sender->SendCommand(std::make_unique<TCommand>("c", nullptr, payload, "t", 0, true));
    // The comparison comes after the send has returned, so "freed" as the last entry shows that
    // the command ended within the call. With no controller registered the payload is still freed.
    EXPECT_EQ(hub.log, c.expected);
  }
}

// The first command carries no text and the second one does, yet the text, pointer and object
// handlers each run for both. The sender also receives its own command, which is why both
// recorders count 2.
TEST(DesignerPatterns, EveryHandlerSeesEveryCommand) {
  THub hub;
  hub.Add(2);
  hub.controllers[0]->Send("a");
  hub.controllers[1]->SendText("b", "x");
  for (auto* c : hub.controllers) {
    EXPECT_EQ(c->TextCalls, 2);
    EXPECT_EQ(c->PointerCalls, 2);
    EXPECT_EQ(c->ObjectCalls, 2);
  }
}

TEST(DesignerPatterns, PayloadLifetimes) {
  THub hub;
  hub.Add(3);
  int freed = 0;
  // Lives on the stack, so a command that freed it would be an error. It is declared after hub and
  // freed, so its destructor can still write to both.
  TTracked kept(hub.log, &freed);
  TObject* seen = nullptr;
  hub.controllers[2]->OnCommand = [&](TRecorder&, TCommand& command) { seen = command.GetObject(); };
  hub.controllers[0]->SendObject("show", &kept);
  EXPECT_EQ(seen, &kept);
  EXPECT_EQ(freed, 0) << "SendObject does not own its object";

  // The handler set above stays in place and stores this object too, so seen must not be
  // dereferenced once the call returns.
  hub.controllers[1]->SendCommand(
      std::make_unique<TCommand>("own", nullptr, new TTracked(hub.log, &freed), "", 0, true));
  EXPECT_EQ(freed, 1) << "an owning command frees its object once, after the last controller";

  // An owned pointer payload is given back with free().
  void* block = std::malloc(16);
  hub.centre.SendCommand(std::make_unique<TCommand>("ptr", block, nullptr, "", 0, true));
  // A plain integer carried in the pointer of a non-owning command.
  void* number = nullptr;
  hub.controllers[0]->OnCommand = [&](TRecorder&, TCommand& command) { number = command.GetPointer(); };
  // The value 150 is no address. It can travel this way because the command does not own its
  // pointer; an owning one would hand 150 to free().
  hub.centre.SendPointer("zoom", reinterpret_cast<void*>(150));
  EXPECT_EQ(reinterpret_cast<intptr_t>(number), 150);
}

TEST(DesignerPatterns, SendFromAHandlerIsRoutedToItsEndFirst) {
  THub hub;
  hub.Add(3);
  hub.controllers[1]->OnCommand = [&](TRecorder& self, TCommand& command) {
    // The name check stops the recursion: the inner command comes back to this same controller,
    // which would otherwise send again without end.
    if (command.Matches("outer"))
      self.SendCommand(std::make_unique<TCommand>("inner", nullptr, new TTracked(hub.log), "", 0, true));
  };
  hub.controllers[0]->Send("outer");
  // The second controller sends while the outer command is with it. The inner one visits
  // controllers 1 to 3 and frees its payload, and then the outer one goes on to controller 3.
  EXPECT_EQ(hub.log, (TLog{"outer:1", "outer:2", "inner:1", "inner:2", "inner:3", "freed", "outer:3"}));
}

// The exception passes through the routing to the caller. The payload is freed on the way out, and
// the third controller never sees the command.
TEST(DesignerPatterns, AThrowingHandlerFreesTheCommandAndReachesTheSender) {
  THub hub;
  hub.Add(3);
  int freed = 0;
  hub.controllers[1]->OnCommand = [](TRecorder&, TCommand&) { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(hub.controllers[0]->SendCommand(
                   std::make_unique<TCommand>("c", nullptr, new TTracked(hub.log, &freed), "", 0, true)),
               std::runtime_error);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(hub.log, (TLog{"c:1", "c:2", "freed"}));
}

TEST(DesignerPatterns, RegistrationIdsAndUnlinking) {
  THub hub;
  // The centre has the id -1 and its root the id 0, so registered controllers start at 1.
  EXPECT_EQ(hub.centre.GetId(), -1);
  EXPECT_EQ(hub.centre.Root()->GetId(), 0);
  EXPECT_EQ(hub.centre.Register(nullptr), nullptr);
  EXPECT_EQ(hub.centre.Count(), 0);
  hub.Add(3);
  EXPECT_EQ(hub.controllers[2]->GetId(), 3);
  EXPECT_EQ(hub.controllers[0]->GetCentre(), hub.centre.Root());

  // A second registration of the same controller is refused (it would
  // close the chain into a loop) and does not destroy it.
  EXPECT_EQ(hub.centre.Register(std::unique_ptr<TController>(hub.controllers[1])), nullptr);
  // The unique_ptr above wraps a pointer the centre already owns. Refusing it therefore has to
  // give up that second ownership, or the controller would be destroyed while still in the chain.
  EXPECT_EQ(hub.centre.RegisteredCount(), 3u);

  // Unregistering one controller unlinks it; the last one moves the
  // last-registered link back.
  EXPECT_TRUE(hub.centre.Unregister(hub.controllers[1]));
  // The result tells whether the controller was found in the chain, so a second call with the same
  // pointer gives false.
  EXPECT_FALSE(hub.centre.Unregister(hub.controllers[1]));
  hub.centre.Send("a");
  EXPECT_TRUE(hub.centre.Unregister(hub.controllers[2]));
  EXPECT_EQ(hub.centre.LastRegistered(), hub.controllers[0]);
  hub.centre.Send("b");
  EXPECT_EQ(hub.log, (TLog{"a:1", "a:3", "b:1"}));

  // After ReleaseAll the chain holds the new controllers only, and the ids
  // go on from the old count.
  hub.centre.ReleaseAll();
  hub.log.clear();
  hub.centre.Send("c");
  EXPECT_TRUE(hub.log.empty());
  auto* next = hub.centre.Register(std::make_unique<TRecorder>(hub.log, "new"));
  // Unregistering and releasing do not lower the count. Three controllers were registered before,
  // so the next id is 4; the two refused registrations did not use one up.
  EXPECT_EQ(next->GetId(), 4);
  hub.centre.Send("d");
  EXPECT_EQ(hub.log, (TLog{"d:new"}));

  // No registration while the program ends.
  hub.centre.SetShuttingDown(true);
  EXPECT_EQ(hub.centre.Register(std::make_unique<TRecorder>(hub.log, "late")), nullptr);
  EXPECT_EQ(hub.centre.Count(), 4);
}

TEST(DesignerPatterns, FindControllerReturnsTheFirstOfTheClassOrDerived) {
  THub hub;
  EXPECT_EQ(hub.centre.FindController<TRecorder>(), nullptr);
  hub.centre.Register(std::make_unique<TController>());
  // The plain TController in front is passed over because it is no TRecorder. This one comes next
  // and matches both lookups, ahead of the TRecorder registered after it.
  auto* derived = hub.centre.Register(std::make_unique<TDerivedRecorder>(hub.log, "d"));
  hub.centre.Register(std::make_unique<TRecorder>(hub.log, "r"));
  EXPECT_EQ(hub.centre.FindController<TRecorder>(), derived);
  EXPECT_EQ(hub.centre.FindController<TDerivedRecorder>(), derived);
}

class TView : public IObserver {
 public:
  explicit TView(TLog& log, std::string label) : FLog(log), FLabel(std::move(label)) {}
  std::function<void()> OnUpdate;
  // The log entry is written before the hook runs, so a hook that changes the observer list cannot
  // alter the order already recorded.
  void Update(TCommand& command) override {
    FLog.push_back(command.GetName() + ":" + FLabel);
    if (OnUpdate) OnUpdate();
  }

 private:
  TLog& FLog;
  std::string FLabel;
};

TEST(DesignerPatterns, NotifyCallsTheObserversAttachedNowInOrder) {
  TLog log;
  TObservable model;
  TCommand early("early");
  model.Notify(&early);  // no observer list yet
  // The cast selects the raw-pointer form of Notify. A null command has to be accepted without
  // effect.
  model.Notify(static_cast<TCommand*>(nullptr));
  TView a(log, "a"), b(log, "b"), late(log, "late");
  model.Attach(&a);
  model.Attach(&b);
  model.Attach(&a);  // twice: told twice
  // Attaches an observer in the middle of a notification. That round keeps to the observers it
  // started with, so "late" does not appear in the log until the next one.
  b.OnUpdate = [&] { model.Attach(&late); };
  TCommand first("n");
  model.Notify(&first);
  EXPECT_EQ(log, (TLog{"n:a", "n:b", "n:a"}));

  // A fresh notification is reclaimed without freeing its payload, which
  // belongs to someone else.
  log.clear();
  // Without this, the next round would attach "late" a second time.
  b.OnUpdate = nullptr;
  int freed = 0;
  TLog payloadLog;
  // Has a log of its own, so its destruction does not add an entry to the observers' log.
  TTracked board(payloadLog, &freed);
  // The command is marked as owning, but board is a stack object. Notify must destroy the command
  // and leave the payload alone.
  model.Notify(std::make_unique<TCommand>("changed", nullptr, &board, "", 0, true));
  EXPECT_EQ(freed, 0);
  // The observers a, b, a again, and now also late.
  EXPECT_EQ(log.size(), 4u);
}

TEST(DesignerPatterns, TheProgramsControlCenterIsOne) {
  // Comparing addresses shows that repeated calls return the same object, not equal copies.
  EXPECT_EQ(&ControlCenter(), &ControlCenter());
  EXPECT_EQ(ControlCenter().GetId(), -1);
}

}  // namespace
}  // namespace test_patterns
}  // namespace qb::designer
