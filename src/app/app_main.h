#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class QObject;
class QQuickView;

namespace noonstride {

class PreferencesStore;
class SecretStore;

// The native side of the platform plug-ins, supplied by the host program.
struct NativePlugins
{
    // The operating system's keychain, for the Google sign-in.
    std::function<std::unique_ptr<SecretStore>()> keychain;
    // The durable key-value store holding the user's data.
    std::function<std::unique_ptr<PreferencesStore>()> preferences;
};

// The library's entry point: registers the library side of each plug-in (a plug-in that fails to
// register is reported on the console and replaced by one that reports the failure when used, while
// the others still register), then starts Noonstride in `view`. The result, the program's composition
// root, lives as long as the program. The one symbol the program's shared library exports.
Q_DECL_EXPORT std::unique_ptr<QObject> startNoonstride(QQuickView &view, NativePlugins plugins);

} // namespace noonstride
