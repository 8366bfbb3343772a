#pragma once

#include "MirelKit/VxShow.h"

#include <QMetaType>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

// A catalogue title as QML holds it: the rows, walls and detail screens hand one to the cards and
// the navigation cell (`show` roles and properties). Copies share the one VxShow.
class ShowItem {
    Q_GADGET
    QML_VALUE_TYPE(showItem)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString mediaType READ mediaType CONSTANT)
    Q_PROPERTY(bool hasFanart READ hasFanart CONSTANT)
    Q_PROPERTY(bool hasPoster READ hasPoster CONSTANT)
    Q_PROPERTY(bool isValid READ isValid CONSTANT)

public:
    ShowItem() = default;
    explicit ShowItem(MirelKit::VxShow show) : m_show(std::make_shared<const MirelKit::VxShow>(std::move(show))) {}

    bool isValid() const { return m_show != nullptr; }
    const MirelKit::VxShow *show() const { return m_show.get(); }

    QString id() const { return m_show ? m_show->id() : QString(); }
    QString title() const { return m_show ? m_show->title() : QString(); }
    // "movie", "tvshow", ...
    QString mediaType() const;
    bool hasFanart() const { return m_show && m_show->fanart().has_value(); }
    bool hasPoster() const { return m_show && m_show->poster().has_value(); }

    // The artwork at an image quality ("small", "medium" or "big"); an empty URL when the title has
    // none, its host is not one we can size, or the quality is unknown.
    Q_INVOKABLE QUrl fanartUrl(const QString &quality) const;
    Q_INVOKABLE QUrl posterUrl(const QString &quality) const;

    bool operator==(const ShowItem &other) const { return id() == other.id(); }

private:
    std::shared_ptr<const MirelKit::VxShow> m_show;
};

} // namespace tavio

Q_DECLARE_METATYPE(tavio::ShowItem)
