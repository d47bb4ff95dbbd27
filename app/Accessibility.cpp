#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>

namespace {

QAccessibleInterface *separatorAccessible(const QString &className, QObject *object)
{
    auto *frame = qobject_cast<QFrame *>(object);
    if (className == QLatin1String("QFrame") && frame && frame->frameShape() == QFrame::HLine)
        return new QAccessibleWidget(frame, QAccessible::Separator);
    return nullptr;
}

} // namespace

void installAccessibleSeparators()
{
    QAccessible::installFactory(separatorAccessible);
}
