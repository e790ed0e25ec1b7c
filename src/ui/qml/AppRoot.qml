import QtQuick
import QtQuick.Controls
import Noonstride

// The root of the application screen: the loading page while sign-in initialises, the sign-in screen
// while nobody is signed in, otherwise the home screen. A new sign-in creates a fresh home screen.
Rectangle {
    id: root
    required property var controller
    required property var authService
    // Shared by every map of the application; none where no map is shown (tests of other screens).
    property TileSource tileSource: null
    color: Theme.pageBackground

    readonly property string screen: authService.isInitializing ? "loading"
                                    : (authService.isSignedIn ? "home" : "signIn")

    Loader {
        id: loader
        objectName: "screenLoader"
        anchors.fill: parent
        sourceComponent: root.screen === "loading" ? loadingPage
                       : root.screen === "home" ? homeScreen : signInScreen
    }

    Component {
        id: loadingPage
        LoadingPage {}
    }
    Component {
        id: signInScreen
        NoonstrideSignInScreen {
            authService: root.authService
        }
    }
    Component {
        id: homeScreen
        NoonstrideHome {
            controller: root.controller
            authService: root.authService
            tileSource: root.tileSource
        }
    }
}
