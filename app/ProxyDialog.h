#pragma once

#include <QDialog>
#include <memory>

class ProxySettings;

namespace Ui {
class ProxyDialog;
}

// The proxy dialog: no proxy, the system's settings, or a manual HTTP proxy.
// OK writes the fields back into the settings object; Cancel leaves it untouched.
class ProxyDialog : public QDialog
{
    Q_OBJECT

public:
    ProxyDialog(ProxySettings &settings, QWidget *parent = nullptr);
    ~ProxyDialog() override;

    void accept() override;

private:
    void updateStates();

    std::unique_ptr<Ui::ProxyDialog> m_ui;
    ProxySettings &m_settings;
};
