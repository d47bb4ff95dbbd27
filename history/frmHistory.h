#pragma once

#include <QDialog>
#include <memory>

class QFrame;
class QListWidget;
class QPushButton;

namespace Ui {
class frmHistory;
}

// The pick dialog for one field's history. Ok and Cancel only hide it; the owner reads
// Ok and the selected entry, then destroys it.
class frmHistory : public QDialog
{
    Q_OBJECT

public:
    explicit frmHistory(QWidget *parent = nullptr);
    ~frmHistory() override;

    bool Ok = false;

    // The controls of frmHistory.ui by their design names, for the owner and the tests.
    QFrame *shpBack = nullptr;
    QListWidget *lstHistory = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void cmdOk_Click();

    std::unique_ptr<Ui::frmHistory> m_ui;
    WId m_toolbarHandle = 0; // 0 until the dialog is marked
};
