/*
 * Shows alerts by emitting presented with the button titles and holding the matching actions until
 * QML reports a press through trigger(). Only the latest alert's actions are kept, because each
 * presentAlert replaces them.
 */
#include "Tavio_tvOS/core/AlertPresenter.h"

#include "Tavio_tvOS/core/CommonErrors.h"
#include "Tavio_tvOS/core/Localization.h"

using namespace Qt::StringLiterals;

namespace tavio {

void AlertPresenter::presentAlert(const QString &title, const QString &message, QList<AlertAction> actions,
                                  Moment moment) {
    m_actions = std::move(actions);
    QStringList titles;
    for (const AlertAction &action : std::as_const(m_actions))
        titles.append(action.title);
    // The last argument is true when the alert should wait for the settled main screen.
    Q_EMIT presented(title, message, titles, moment == Moment::onSettledMainScreen);
}

void AlertPresenter::showOKAlert(const QString &title, const QString &message, std::function<void()> handler) {
    presentAlert(
        title, message,
        {AlertAction{localized(Resource::textPrefix() + u"button_ok"_s), ActionStyle::Default, std::move(handler)}});
}

std::optional<platform::Error> AlertPresenter::handleCommonError(const platform::Error &error) {
    // Other errors go back to the caller; a common error is shown and consumed, which yields
    // nullopt.
    if (!error.is<CommonErrors>())
        return error;
    showOKAlert(u"Common Error"_s, error.description());
    return std::nullopt;
}

void AlertPresenter::trigger(int index) {
    if (index < 0 || index >= m_actions.size())
        return;
    // Copied before the clear, which destroys the action; clearing first lets a handler that
    // presents a new alert keep its new actions, and a second press is ignored.
    const std::function<void()> handler = m_actions.at(index).handler;
    m_actions.clear();
    if (handler)
        handler();
}

} // namespace tavio
