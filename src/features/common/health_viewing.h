#pragma once

class QWidget;

namespace vireo {

class PrinterHealthMonitor;

// Counts `screen` among the monitor's viewers while somebody can see it:
// the printers are asked only while their answers can be seen. The screen
// removes itself from the viewers when it is destroyed.
void viewHealthWhileSeen(QWidget* screen, PrinterHealthMonitor& monitor);

}  // namespace vireo
