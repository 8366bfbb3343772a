#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the kit's hint lines (info messages of "tavio.mirelkit") while it lives; other messages
// pass on to the previous handler.
class KitHints {
public:
    KitHints() : m_previous(qInstallMessageHandler(&KitHints::handle)) { s_current = this; }
    ~KitHints() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    KitHints(const KitHints &) = delete;
    KitHints &operator=(const KitHints &) = delete;

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (context.category && qstrcmp(context.category, "tavio.mirelkit") == 0 && type == QtInfoMsg)
            s_current->lines.append(message);
        else
            s_current->m_previous(type, context, message);
    }
    inline static KitHints *s_current = nullptr;
    QtMessageHandler m_previous;
};
