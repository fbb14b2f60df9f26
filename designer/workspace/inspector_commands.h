// The command names the inspector sends and receives, spelled as the
// designer's controllers match them (exactly, typos included).
#pragma once

namespace qb::workspace::inspector_commands {

// Sent by the inspector controller.
inline constexpr const char* kInspectorChanged = "inspector changed";
inline constexpr const char* kFillEventsHandlerList = "fill events handler list";
inline constexpr const char* kScreenOrientationChanged = "sccreen orientation changed";
inline constexpr const char* kAfterItemEdit = "after item edit";
inline constexpr const char* kComponentComboChanged = "Component combo changed";
inline constexpr const char* kScreenComboChanged = "Screen combo changed";
inline constexpr const char* kInspectorEditDblClick = "inspector edit dbl click event";
inline constexpr const char* kShowInspectorForm = "show inspector form";
inline constexpr const char* kLoadImageToObject = "Load Image to Object";

// Received.
inline constexpr const char* kRequireInspectorForm = "require inspector form";
inline constexpr const char* kSelectionChanged = "selection has changed on screen";
inline constexpr const char* kRefreshScreen = "refresh screen in inspector";

// What the relays of the inspector model pass on, by payload kind.
inline constexpr const char* kRelayPointer[] = {"set active screen", "update contrls style and colors",
                                                "set componentsCB itemIndex"};
inline constexpr const char* kRelayText[] = {"Text cell editor closed", "clear object inspector", "image loaded",
                                             "update eve number value item", "clear screen inspector"};
// "control has inserted to diagram" and "update inspector font size" are
// relayed although no controller sends them and the window shows nothing
// for them: other designer parts may send them.
inline constexpr const char* kRelayObject[] = {"selection has changed on screen", "object moved on screen",
                                               "refresh screen in inspector", "control has inserted to diagram",
                                               "get inspector components combo list",
                                               "get inspector screen combo list", "on form show event",
                                               "inspector edit dbl click event", "update inspector font size",
                                               "diagram control rotated", "update width item",
                                               "object resized on screen"};

// What the inspector sends, each of which a designer controller receives.
inline constexpr const char* kSent[] = {kInspectorChanged,     kFillEventsHandlerList, kScreenOrientationChanged,
                                        kAfterItemEdit,        kComponentComboChanged, kScreenComboChanged,
                                        kInspectorEditDblClick, kShowInspectorForm,    kLoadImageToObject};

}  // namespace qb::workspace::inspector_commands
