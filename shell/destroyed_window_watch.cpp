/*
 * Watches the application's native events for an X destroy notice that names the window, then
 * queues a close of it. The constructor registers the filter, so the application object must exist
 * by then.
 */
#include "shell/destroyed_window_watch.h"

#include <xcb/xproto.h>

#include <QCoreApplication>

namespace qorvinta {

DestroyedWindowWatch::DestroyedWindowWatch(QWidget* window) : window_(window) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

DestroyedWindowWatch::~DestroyedWindowWatch() {
  // The application object may be gone before the watch is.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool DestroyedWindowWatch::nativeEventFilter(const QByteArray& event_type, void* message,
                                             qintptr*) {
  if (window_ == nullptr || event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit only marks an event sent by another client, so it is masked off before the
  // comparison.
  if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
  // Unlike winId, internalWinId creates no native window; 0 means there is none.
  const WId own = window_->internalWinId();
  if (own == 0 || destroyed->window != own) return false;
  // After the event has been handled, not inside Qt's own handling of it.
  QMetaObject::invokeMethod(
      window_.data(),
      [window = window_] {
        // The captured QPointer turns null if the widget is deleted before the queued call runs.
        if (window != nullptr) window->close();
      },
      Qt::QueuedConnection);
  // False lets Qt go on to handle the event itself.
  return false;
}

}  // namespace qorvinta
