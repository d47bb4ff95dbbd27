#pragma once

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
