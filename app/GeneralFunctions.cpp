/*
 * Translates between a group of radio buttons and the position of the checked one, counted from 0
 * in list order.
 */
#include "app/GeneralFunctions.h"

#include <QRadioButton>

int SelectedOptionIndex(const QList<QRadioButton *> &options)
{
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i)->isChecked())
            return i;
    }
    return -1;
}

void SelectOptionByIndex(const QList<QRadioButton *> &options, int index)
{
    // An index outside the list, such as -1, changes nothing.
    if (index >= 0 && index < options.size())
        options.at(index)->setChecked(true);
}
