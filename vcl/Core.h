// The base of the widget layer: objects, components, events, colours, and the
// one place where an exception leaving an event handler is stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An event handler; `Sender` is the control that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Something with a name and an owner. Owners keep their components in plain
// members, so the owner pointer records the relation and nothing more.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner) : owner_(owner) {}

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }

private:
    TComponent* owner_;
    std::string name_;
};

// Colours as $00BBGGRR values. A value with the top byte 0xFF names a colour
// of the desktop's palette instead; translation to the screen is in one place.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clRed = 0x0000FF;
// Not one of the framework's: the revision's "presque juste".
inline constexpr TColor clAmber = 0x00C0FF;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;

// Runs an event handler. An exception that leaves it is shown in the error box
// and goes no further, so the program carries on with its next event.
void Dispatch(const TNotifyEvent& handler, TObject* sender);

// Runs one step the same way as an event handler; true when it finished.
// For work that must go on after a failed step, such as writing every store.
bool Guard(const std::function<void()>& step);
