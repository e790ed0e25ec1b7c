#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class QQuickView;

namespace noonstride {

class NoonstrideApp;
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
// the others still register), then starts Noonstride in `view`. The result lives as long as the program.
Q_DECL_EXPORT std::unique_ptr<NoonstrideApp> startNoonstride(QQuickView &view, NativePlugins plugins);

} // namespace noonstride
