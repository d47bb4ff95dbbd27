#pragma once

#include <QCoreApplication>
#include <QString>
#include <stdexcept>

// The one error type of the platform layer; detail is meant for the user's eyes.
class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString &detail)
        : std::runtime_error(detail.toStdString()), m_detail(detail)
    {
    }
    const QString &detail() const noexcept { return m_detail; }

private:
    QString m_detail;
};

// The one sentence of a failed write: path, then the reason, so a translation can order them.
inline QString cannotWriteMessage(const QString &path, const QString &why)
{
    return QCoreApplication::translate("FileErrors", "Cannot write \"%1\": %2").arg(path, why);
}

// The readable detail of any error caught: a PlatformError's own, else the library's text
// (std::bad_alloc and the like).
inline QString errorDetail(const std::exception &error)
{
    if (const auto *platform = dynamic_cast<const PlatformError *>(&error))
        return platform->detail();
    return QString::fromLocal8Bit(error.what());
}
