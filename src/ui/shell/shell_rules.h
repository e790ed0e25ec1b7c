#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace noonstride {

// From this width on (logical pixels) the home screen uses the navigation rail, below it a bottom bar.
inline constexpr double wideLayoutMinWidth = 1080.0;
// The widest the home screen's body grows in the wide layout.
inline constexpr double bodyMaxWidth = 1280.0;

bool isWideLayout(double width);
// "Yahoo" when the searches go to Yahoo (directly or through the proxy), else "Mock Search".
QString providerLabel(bool usesYahooSearch);
// The display name, or the e-mail address when the display name is absent or empty.
QString userLabel(const QString &email, const QString &displayName);

// The rules above for QML.
class ShellRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double wideLayoutMinWidth READ wideMinWidth CONSTANT)
    Q_PROPERTY(double bodyMaxWidth READ maxBodyWidth CONSTANT)

public:
    using QObject::QObject;

    Q_INVOKABLE bool isWideLayout(double width) const { return noonstride::isWideLayout(width); }
    Q_INVOKABLE QString providerLabel(bool usesYahooSearch) const
    {
        return noonstride::providerLabel(usesYahooSearch);
    }
    Q_INVOKABLE QString userLabel(const QString &email, const QString &displayName) const
    {
        return noonstride::userLabel(email, displayName);
    }
    // The sign-in screen's layout for a content width: heroWidth, cardWidth, spacing and stacked.
    Q_INVOKABLE QVariantMap signInLayout(double width) const;

private:
    double wideMinWidth() const { return wideLayoutMinWidth; }
    double maxBodyWidth() const { return bodyMaxWidth; }
};

} // namespace noonstride
