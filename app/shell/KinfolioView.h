#pragma once

#include "otherapps/KinfolioConfig.h"

#include <QWidget>

namespace qw {

class KinfolioListView;

// The maker's other applications, as listed in the More Apps window and the settings' More Apps
// tab: the other-apps list configured for this application. Main thread only.
class KinfolioView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWindowWidth = 440;
    static constexpr int kWindowHeight = 400;

    explicit KinfolioView(QWidget* parent = nullptr);

    KinfolioListView* listView() const { return m_list; }

    // This application's configuration of the list, made once per process.
    static const KinfolioConfig& config();
    // "More Apps…": the one window, made and centred on first use; later calls show it again
    // where it was and bring it to the front.
    static QWidget* showWindow();

private:
    KinfolioListView* m_list;
};

}  // namespace qw
