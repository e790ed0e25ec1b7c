#pragma once

// The application's services as typed, uncreatable QML types: screens declare
// `required property NoonstrideController controller` and the composition root hands the object in.
// The services themselves stay free of Qt Quick.
#include "controller/noonstride_controller.h"
#include "services/signin/google_auth_service.h"

#include <QtQml/qqml.h>

namespace noonstride {

struct NoonstrideControllerForeign
{
    Q_GADGET
    QML_FOREIGN(noonstride::NoonstrideController)
    QML_NAMED_ELEMENT(NoonstrideController)
    QML_UNCREATABLE("The controller is created by the application and handed to the screens.")
};

struct GoogleAuthServiceForeign
{
    Q_GADGET
    QML_FOREIGN(noonstride::GoogleAuthService)
    QML_NAMED_ELEMENT(GoogleAuthService)
    QML_UNCREATABLE("The sign-in service is created by the application and handed to the screens.")
};

} // namespace noonstride
