#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

namespace qorvinta {

// Closes a window whose X window was destroyed from outside (a tool, a window manager that
// cleans up), as its close command would: Qt itself only forgets the window, and a program
// whose main window is gone would then run on with nothing to end it. Other window systems
// never report such a thing, and the watch then does nothing.
class DestroyedWindowWatch final : public QAbstractNativeEventFilter {
 public:
  explicit DestroyedWindowWatch(QWidget* window);
  ~DestroyedWindowWatch() override;
  DestroyedWindowWatch(const DestroyedWindowWatch&) = delete;
  DestroyedWindowWatch& operator=(const DestroyedWindowWatch&) = delete;

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace qorvinta
