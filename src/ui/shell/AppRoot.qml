import QtQuick
import QtQuick.Controls
import Noonstride

// The root of the application screen: the loading page while sign-in initialises, the sign-in screen
// while nobody is signed in, otherwise the home screen. A new sign-in creates a fresh home screen.
Rectangle {
    id: root
    required property NoonstrideController controller
    required property GoogleAuthService authService
    // Shared by every map of the application, so that tiles are fetched and kept once; may be null, and
    // then the maps draw no tiles.
    property TileSource tileSource: null
    color: Theme.pageBackground

    readonly property string screen: authService.isInitializing ? "loading"
                                    : (authService.isSignedIn ? "home" : "signIn")

    // The sign-in and home screens are loaded by file name, when first shown, so that the window's first
    // frame does not wait for the types of a screen it does not show (the home screen's are many).
    Loader {
        id: loader
        objectName: "screenLoader"
        anchors.fill: parent
    }

    function showScreen() {
        if (root.screen === "loading")
            loader.sourceComponent = loadingPage
        else if (root.screen === "home")
            loader.setSource("NoonstrideHome.qml", { controller: root.controller, authService: root.authService,
                                                     tileSource: root.tileSource })
        else
            loader.setSource("NoonstrideSignInScreen.qml", { authService: root.authService })
    }
    onScreenChanged: showScreen()
    Component.onCompleted: showScreen()

    Component {
        id: loadingPage
        LoadingPage {}
    }
}
