#pragma once

class QWidget;

// The maker's toolbar product, reached over the D-Bus session bus when it is there.
// None of these ever fails visibly or waits for an answer.
void ToolbarShow();
void ToolbarMarkForm(QWidget *window);
void ToolbarUnMarkForm(QWidget *window);
