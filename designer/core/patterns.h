// The model-view-controller core of the screen designer and the IDE windows
// built like it: models (subjects) notify the views attached to them,
// controllers sit in one chain and every command any of them sends travels
// through all of them, and one control centre keeps that chain.
//
// Ownership: the control centre's registered list owns its controllers (a
// controller lives while it is registered). A routed command belongs to the
// routing: it is destroyed after the last controller of the chain, and with
// it its payloads when it owns them. A command handed to a model's Notify as
// a std::unique_ptr is reclaimed afterwards without freeing its payloads (the
// objects models send usually belong to others). Subjects hold their
// observers as plain references and never free them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb::designer {

// The base of every object a command can carry as its object payload (and
// that a command owning its payload may therefore destroy).
class TObject {
 public:
  virtual ~TObject() = default;
};

// A list of lines as a command payload (screen names, control names, the
// screens text of the designer file, handler names).
class TTextLines : public TObject {
 public:
  TTextLines() = default;
  explicit TTextLines(std::vector<std::string> lines) : Lines(std::move(lines)) {}
  std::vector<std::string> Lines;
};

class TCommand;

// What a view implements to be told about a model's changes.
class IObserver {
 public:
  virtual ~IObserver() = default;
  virtual void Update(TCommand& command) = 0;
};

// What a model offers its views.
class ISubject {
 public:
  virtual ~ISubject() = default;
  virtual void Attach(IObserver* observer) = 0;
  virtual void Notify(TCommand* command) = 0;
};

// One named message with an optional text, pointer or object payload.
class TCommand : public TObject {
 public:
  // An owned pointer payload must come from std::malloc: it is given back
  // with std::free. An owned object payload is deleted.
  TCommand(std::string name, void* pointer = nullptr, TObject* object = nullptr,
           std::string text = {}, int32_t integer = 0, bool ownsPayload = false);
  ~TCommand() override;
  TCommand(const TCommand&) = delete;
  TCommand& operator=(const TCommand&) = delete;

  // Exact, case-sensitive comparison with the command word.
  bool Matches(std::string_view text) const { return FName == text; }
  const std::string& GetName() const { return FName; }
  const std::string& GetText() const { return FText; }
  void* GetPointer() const { return FPointer; }
  TObject* GetObject() const { return FObject; }
  int32_t GetInteger() const { return FInteger; }
  bool GetOwnsPayload() const { return FOwnsPayload; }
  bool GetRouted() const { return FRouted; }
  void SetRouted(bool value) { FRouted = value; }
  bool GetFreeWhenDone() const { return FFreeWhenDone; }
  // Drops the owns flag: destroying the command then leaves the payloads
  // alone.
  void ReleasePayload() { FOwnsPayload = false; }

  // Runs every sub-command in list order (the list is never filled).
  virtual void Execute();

 private:
  int32_t FInteger;
  bool FOwnsPayload;
  std::string FName;
  bool FRouted = false;
  void* FPointer;
  TObject* FObject;
  std::string FText;
  std::vector<std::unique_ptr<TCommand>> FSubCommands;
  bool FFreeWhenDone = true;
};

// The base of every model: keeps its observers in attach order.
class TObservable : public TObject, public ISubject {
 public:
  // Appends the observer (no duplicate check; the subject does not own it).
  // A null observer is ignored.
  void Attach(IObserver* observer) override;
  // Calls Update on each observer attached now, in attach order. Observers
  // attached meanwhile are not called; the command is not taken over.
  void Notify(TCommand* command) override;
  // Notifies with a fresh command and reclaims it afterwards, without
  // freeing its payloads.
  void Notify(std::unique_ptr<TCommand> command);

  size_t ObserverCount() const { return FObservers ? FObservers->size() : 0; }

 private:
  std::unique_ptr<std::vector<IObserver*>> FObservers;  // made on the first Attach
};

class TControlCenter;

// The base of every controller. Descendants override the handlers and pick
// the command words they know by exact comparison.
class TController : public TObject {
 public:
  TController() = default;
  ~TController() override;
  TController(const TController&) = delete;
  TController& operator=(const TController&) = delete;

  int32_t GetId() const { return FId; }
  void SetId(int32_t id) { FId = id; }
  TController* GetCentre() const { return FCentre; }
  void SetCentre(TController* centre) { FCentre = centre; }
  TController* GetNext() const { return FNext; }
  void SetNext(TController* next) { FNext = next; }

  // Routes a command: a registered controller (or the control centre)
  // passes it to the root first; then it visits every controller from there
  // to the end of the chain and is destroyed. A command sent from a handler
  // is routed to its end before that handler goes on. When a handler
  // throws, the command is destroyed (its owned payloads with it) and the
  // exception goes on to the sender.
  void SendCommand(std::unique_ptr<TCommand> command);
  void Send(std::string_view name);
  void SendText(std::string_view name, std::string_view text);
  // The object is not owned by the command: it survives the routing.
  void SendObject(std::string_view name, TObject* object);
  void SendPointer(std::string_view name, void* pointer);

 protected:
  virtual void HandleCommand(TCommand& command);
  virtual void HandleText(const std::string& name, const std::string& text);
  virtual void HandleObject(const std::string& name, TObject* object);
  virtual void HandlePointer(const std::string& name, void* pointer);

 private:
  friend class TControlCenter;
  void Dispatch(TCommand& command);

  int32_t FId = 0;
  TController* FCentre = nullptr;
  TController* FNext = nullptr;
};

// The hub: registers controllers, keeps the chain root -> first -> ... ->
// last and finds a controller by class. Its own id is -1, its root's 0.
class TControlCenter : public TController {
 public:
  TControlCenter();
  ~TControlCenter() override;

  // Takes the controller over, gives it the next id (ids are never reused)
  // and links it at the end of the chain; returns it. Nothing happens (and
  // nullptr is returned) for a null controller or while the program shuts
  // down. A controller already registered stays registered once: the
  // second handle is let go without destroying it and nullptr is returned.
  TController* Register(std::unique_ptr<TController> controller);
  // Destroys a registered controller and unlinks it: its predecessor takes
  // its next link and the last-registered link moves back. The count is not
  // changed. False when the controller is not registered here.
  bool Unregister(TController* controller);
  // Destroys every registered controller, in registration order.
  void ReleaseAll();

  // The first registered controller that is a T or derives from T.
  template <class T>
  T* FindController() const {
    for (const auto& controller : FRegistered)
      if (auto* found = dynamic_cast<T*>(controller.get())) return found;
    return nullptr;
  }

  int32_t Count() const { return FCount; }
  size_t RegisteredCount() const { return FRegistered.size(); }
  TController* Root() const { return FRoot.get(); }
  TController* LastRegistered() const { return FLastRegistered; }
  // While set, Register does nothing (the program is ending).
  void SetShuttingDown(bool value) { FShuttingDown = value; }

 protected:
  void HandleText(const std::string& name, const std::string& text) override;
  void HandleObject(const std::string& name, TObject* object) override;
  void HandlePointer(const std::string& name, void* pointer) override;

 private:
  int32_t FCount = 0;
  std::vector<std::unique_ptr<TController>> FRegistered;
  TController* FLastRegistered = nullptr;
  std::unique_ptr<TController> FRoot;
  bool FShuttingDown = false;
};

// The one control centre of the program, made on first use.
TControlCenter& ControlCenter();

}  // namespace qb::designer
