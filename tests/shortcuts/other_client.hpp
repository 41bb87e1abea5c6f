#pragma once
// Another X client on the same server, kept apart from the test's own headers because
// Xlib's macros clash with GoogleTest's names.
#include <memory>
#include <string>

class OtherXClient {
public:
    explicit OtherXClient(const std::string& display);
    ~OtherXClient();
    bool connected() const;
    // Grabs Control+Alt+D on the root window, as another program holding the hotkey.
    void grab_control_alt_d();

private:
    void* display_ = nullptr;
};
