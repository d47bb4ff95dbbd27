#pragma once

#include "ui_frmHistory.h"

#include <QDialog>

// The pick dialog for one field's history. Ok and Cancel only hide it; the owner reads
// Ok and the selected entry, then destroys it.
class frmHistory : public QDialog, public Ui::frmHistory
{
    Q_OBJECT

public:
    explicit frmHistory(QWidget *parent = nullptr);
    ~frmHistory() override;

    bool Ok = false;

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void cmdOk_Click();

    WId m_toolbarHandle = 0; // 0 until the dialog is marked
};
