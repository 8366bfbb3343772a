#pragma once

#include "platform/Error.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavio {

// Alerts raised from C++: a title, a message and buttons. A screen shows what
// `presented` carries (an ErrorAlert-like dialog) and calls trigger() with the pressed button.
class AlertPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Alerts are presented by their owner.")

public:
    enum class ActionStyle { Default, Cancel, Destructive };
    struct AlertAction {
        QString title;
        ActionStyle style = ActionStyle::Default;
        std::function<void()> handler; // may be empty: the button only dismisses
    };

    // When the alert comes up: at once (an answer to something the viewer did), or, for a notice of
    // the app's own, on the main screen once its focus has rested, where it takes no key meant for
    // something else.
    enum class Moment { now, onSettledMainScreen };

    using QObject::QObject;

    // The alert with the actions in the order given; replaces an alert still shown.
    void presentAlert(const QString &title, const QString &message, QList<AlertAction> actions,
                      Moment moment = Moment::now);
    // One OK button (its title is the text of "button_ok") that runs `handler` when there is one.
    void showOKAlert(const QString &title, const QString &message, std::function<void()> handler = {});
    // Shows the app's CommonErrors in an OK alert titled "Common Error" and gives none; any other
    // error (the kit's and the Webshare client's copies included) is given back, nothing shown.
    std::optional<platform::Error> handleCommonError(const platform::Error &error);

    // The button at `index` of the alert shown was pressed: the alert goes, its handler runs.
    Q_INVOKABLE void trigger(int index);
    bool isPresenting() const { return !m_actions.isEmpty(); }

Q_SIGNALS:
    void presented(const QString &title, const QString &message, const QStringList &buttonTitles,
                   bool onSettledMainScreen);

private:
    QList<AlertAction> m_actions;
};

} // namespace tavio
