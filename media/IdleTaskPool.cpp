/*
 * Makes a GStreamer task pool type whose push starts a new detached thread for each task; that
 * thread moves itself to SCHED_IDLE and then runs the task's function. A pipeline gets this pool
 * when UseTaskPoolForNewTask runs in its bus sync handler and sees a stream-status CREATE message
 * carrying a task.
 */
#include "media/IdleTaskPool.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

#include "media/MediaLog.h"

namespace {

struct IdleTask {
  GstTaskPoolFunction function;
  gpointer data;
};

// The thread owns the IdleTask and frees it once the function returns. SCHED_IDLE takes priority
// 0, hence the zeroed param. If the switch fails, it only logs and runs the task anyway.
gpointer runIdle(gpointer data) {
  IdleTask* task = static_cast<IdleTask*>(data);
  sched_param param{};
  if (const int error = pthread_setschedparam(pthread_self(), SCHED_IDLE, &param); error != 0)
    qCInfo(lcMedia) << "an idle streaming thread runs at normal priority:" << std::strerror(error);
  task->function(task->data);
  delete task;
  return nullptr;
}

}  // namespace

struct IdleTaskPool {
  GstTaskPool parent;
};

struct IdleTaskPoolClass {
  GstTaskPoolClass parent_class;
};

G_DEFINE_TYPE(IdleTaskPool, idle_task_pool, GST_TYPE_TASK_POOL)

namespace {

// The pool keeps no threads, so prepare and cleanup have nothing to do.
void preparePool(GstTaskPool*, GError**) {}
void cleanupPool(GstTaskPool*) {}

// On failure, g_thread_try_new fills `error` and the task is freed here.
gpointer pushTask(GstTaskPool*, GstTaskPoolFunction function, gpointer data, GError** error) {
  auto* task = new IdleTask{function, data};
  GThread* thread = g_thread_try_new("idle-stream", &runIdle, task, error);
  if (!thread) {
    delete task;
    return nullptr;
  }
  // Detached: a task that stops and starts again pushes anew without joining the thread it had,
  // so a handle given back would be lost with its thread. The task's own join waits for its
  // function to end.
  g_thread_unref(thread);
  return nullptr;
}

}  // namespace

static void idle_task_pool_class_init(IdleTaskPoolClass* klass) {
  GstTaskPoolClass* pool = GST_TASK_POOL_CLASS(klass);
  pool->prepare = &preparePool;
  pool->cleanup = &cleanupPool;
  pool->push = &pushTask;
}

static void idle_task_pool_init(IdleTaskPool*) {}

GstTaskPool* NewIdleTaskPool() {
  return GST_TASK_POOL(g_object_new(idle_task_pool_get_type(), nullptr));
}

// Returns true for every stream-status message, whatever its type. Only a CREATE message whose
// object is a GstTask gets the pool set.
bool UseTaskPoolForNewTask(GstMessage* message, GstTaskPool* pool) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STREAM_STATUS) return false;
  GstStreamStatusType type;
  gst_message_parse_stream_status(message, &type, nullptr);
  if (type != GST_STREAM_STATUS_TYPE_CREATE) return true;
  const GValue* value = gst_message_get_stream_status_object(message);
  if (value && G_VALUE_HOLDS_OBJECT(value) && GST_IS_TASK(g_value_get_object(value)))
    gst_task_set_pool(GST_TASK(g_value_get_object(value)), pool);
  return true;
}
