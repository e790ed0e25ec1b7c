#pragma once

#include <QString>
#include <optional>

namespace noonstride {

// The signed-in user as the backend accepted them.
struct AuthenticatedUser
{
    // The backend's "user"."email", or the Google account's address when the backend gives none.
    QString email;
    // The Google account's display name.
    std::optional<QString> displayName;

    bool operator==(const AuthenticatedUser &) const = default;
};

} // namespace noonstride
