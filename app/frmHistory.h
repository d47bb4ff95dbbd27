#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

class CHistory;
class IUserInterface;
class QLineEdit;

namespace Ui {
class frmHistory;
}

// The pick dialog for one field's history, the first entry selected. exec() is Accepted for
// Ok (a click, Enter or a double click); Cancel, Esc and the close box only hide it.
class frmHistory : public QDialog
{
    Q_OBJECT

public:
    explicit frmHistory(const QStringList &entries = {}, QWidget *parent = nullptr);
    ~frmHistory() override;

    // The entry selected; empty when none is.
    QString selectedEntry() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::frmHistory> m_ui;
    WId m_toolbarHandle = 0; // 0 until the dialog is marked
};

// Lets the user pick an entry of history for TextBox; true when the field received one. An
// empty history is told in a box through userInterface, owned by owner.
bool ShowHistoryDialog(const CHistory &history, QLineEdit *TextBox, IUserInterface &userInterface,
                       QWidget *owner);
