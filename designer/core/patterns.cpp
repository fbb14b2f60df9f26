#include "designer/core/patterns.h"

#include <algorithm>
#include <cstdlib>

namespace qb::designer {

// ---- TCommand ----------------------------------------------------------------

TCommand::TCommand(std::string name, void* pointer, TObject* object, std::string text, int32_t integer,
                   bool ownsPayload)
    : FInteger(integer),
      FOwnsPayload(ownsPayload),
      FName(std::move(name)),
      FPointer(pointer),
      FObject(object),
      FText(std::move(text)) {}

TCommand::~TCommand() {
  if (FOwnsPayload) {
    if (FPointer != nullptr) std::free(FPointer);
    delete FObject;
  }
  FInteger = 0;
  FSubCommands.clear();
}

void TCommand::Execute() {
  for (const auto& sub : FSubCommands) sub->Execute();
}

// ---- TObservable -------------------------------------------------------------

void TObservable::Attach(IObserver* observer) {
  if (observer == nullptr) return;
  if (!FObservers) FObservers = std::make_unique<std::vector<IObserver*>>();
  FObservers->push_back(observer);
}

void TObservable::Notify(TCommand* command) {
  if (!FObservers || command == nullptr) return;
  const size_t count = FObservers->size();
  for (size_t i = 0; i < count && i < FObservers->size(); ++i) (*FObservers)[i]->Update(*command);
}

void TObservable::Notify(std::unique_ptr<TCommand> command) {
  if (!command) return;
  // The payloads of a notification belong to others: only the command
  // itself is reclaimed, also when an observer throws.
  command->ReleasePayload();
  Notify(command.get());
}

// ---- TController -------------------------------------------------------------

TController::~TController() {
  FCentre = nullptr;
  FNext = nullptr;
}

void TController::Dispatch(TCommand& command) {
  HandleCommand(command);
  HandleText(command.GetName(), command.GetText());
  HandlePointer(command.GetName(), command.GetPointer());
  HandleObject(command.GetName(), command.GetObject());
}

void TController::SendCommand(std::unique_ptr<TCommand> command) {
  if (!command) return;
  TController* current = this;
  if (!command->GetRouted()) {
    // A registered controller and the control centre pass a new command to
    // the root first; the root and unregistered controllers start with
    // themselves.
    if (FCentre != nullptr && FId != FCentre->FId) current = FCentre;
    command->SetRouted(true);
  }
  // The chain is walked in a loop rather than by recursion: the same order,
  // without a stack frame per controller.
  while (current != nullptr) {
    current->Dispatch(*command);
    current = current->FNext;
  }
  // End of the chain: the command (free-when-done is always set) goes with
  // the unique_ptr. When a handler throws, it goes the same way while the
  // exception passes to the sender, its owned payloads with it: a command
  // left alive but out of everyone's reach would be lost memory.
}

void TController::Send(std::string_view name) {
  SendCommand(std::make_unique<TCommand>(std::string(name), nullptr, nullptr, std::string(), 0, true));
}

void TController::SendText(std::string_view name, std::string_view text) {
  SendCommand(std::make_unique<TCommand>(std::string(name), nullptr, nullptr, std::string(text), 0, true));
}

void TController::SendObject(std::string_view name, TObject* object) {
  SendCommand(std::make_unique<TCommand>(std::string(name), nullptr, object, std::string(), 0, false));
}

void TController::SendPointer(std::string_view name, void* pointer) {
  SendCommand(std::make_unique<TCommand>(std::string(name), pointer, nullptr, std::string(), 0, false));
}

void TController::HandleCommand(TCommand&) {}
void TController::HandleText(const std::string&, const std::string&) {}
void TController::HandleObject(const std::string&, TObject*) {}
void TController::HandlePointer(const std::string&, void*) {}

// ---- TControlCenter ----------------------------------------------------------

TControlCenter::TControlCenter() : FRoot(std::make_unique<TController>()) {
  SetCentre(FRoot.get());
  FRoot->SetCentre(FRoot.get());
  SetId(-1);
}

TControlCenter::~TControlCenter() {
  ReleaseAll();
  FRoot.reset();
  SetCentre(nullptr);
}

TController* TControlCenter::Register(std::unique_ptr<TController> controller) {
  if (FShuttingDown || !controller) return nullptr;
  TController* raw = controller.get();
  const bool known = std::any_of(FRegistered.begin(), FRegistered.end(),
                                 [raw](const auto& c) { return c.get() == raw; });
  if (known) {
    // Linking it a second time would close the chain into a loop. The list
    // already owns it, so the second handle must not destroy it.
    static_cast<void>(controller.release());
    return nullptr;
  }
  FRegistered.push_back(std::move(controller));
  ++FCount;
  raw->SetId(FCount);
  raw->SetNext(nullptr);
  if (FRegistered.size() == 1)
    FRoot->SetNext(raw);
  else
    FLastRegistered->SetNext(raw);
  raw->SetCentre(FRoot.get());
  FLastRegistered = raw;
  return raw;
}

bool TControlCenter::Unregister(TController* controller) {
  const auto it = std::find_if(FRegistered.begin(), FRegistered.end(),
                               [controller](const auto& c) { return c.get() == controller; });
  if (controller == nullptr || it == FRegistered.end()) return false;
  // Unlink it: the predecessor in the chain (the root for the first) takes
  // its next link, and the last-registered link moves back.
  TController* previous = FRoot.get();
  while (previous != nullptr && previous->GetNext() != controller) previous = previous->GetNext();
  if (previous != nullptr) previous->SetNext(controller->GetNext());
  if (FLastRegistered == controller) FLastRegistered = previous == FRoot.get() ? nullptr : previous;
  std::unique_ptr<TController> gone = std::move(*it);
  FRegistered.erase(it);
  return true;
}

void TControlCenter::ReleaseAll() {
  for (auto& controller : FRegistered) controller.reset();
  FRegistered.clear();
  // The chain is rebuilt by the next Register; until then it ends at the
  // root, so a command routed meanwhile meets no destroyed controller.
  FRoot->SetNext(nullptr);
  FLastRegistered = nullptr;
}

void TControlCenter::HandleText(const std::string& name, const std::string& text) {
  TController::HandleText(name, text);
}
void TControlCenter::HandleObject(const std::string& name, TObject* object) {
  TController::HandleObject(name, object);
}
void TControlCenter::HandlePointer(const std::string& name, void* pointer) {
  TController::HandlePointer(name, pointer);
}

TControlCenter& ControlCenter() {
  static TControlCenter centre;
  return centre;
}

}  // namespace qb::designer
