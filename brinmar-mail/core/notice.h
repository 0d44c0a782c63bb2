#pragma once
// A notice for the user in the notification area, and the hook that shows one: the shell sets
// it to its tray's notice once at start.

#include <functional>
#include <string>
#include <string_view>

namespace brinmar {

struct TrayNotice {
  std::string title, text, link;
};

using NotifyFn =
    std::function<void(std::string_view title, std::string_view text, std::string_view link)>;

// Sets the hook; nullptr drops every notice.
void setNotify(NotifyFn f);
// Shows a notice through the hook; clicking it opens `link`. Without a hook nothing happens.
void notify(std::string_view title, std::string_view text, std::string_view link);

}  // namespace brinmar
