#pragma once

#include <QList>

class QRadioButton;

// The option-button operations of the general-functions object.
int SelectedOptionIndex(const QList<QRadioButton *> &options); // -1 when none is selected
void SelectOptionByIndex(const QList<QRadioButton *> &options, int index);
