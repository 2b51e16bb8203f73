#include "platform/toolkit/application_core.h"

namespace sembrix::toolkit {

int ApplicationCore::screen_width() const {
  if (options_.screen_width) return *options_.screen_width;
  return system_screen_width().value_or(kDesignScreenWidth);
}

int ApplicationCore::pixels_per_inch() const {
  if (options_.pixels_per_inch) return *options_.pixels_per_inch;
  return system_pixels_per_inch().value_or(kDesignPixelsPerInch);
}

std::unique_ptr<Form> ApplicationCore::create_form(const FormSpec& layout, const HandlerTable& handlers,
                                                   const std::function<void(Form&)>& loaded) {
  std::unique_ptr<CoreForm> form = make_form(layout);
  if (!main_form_) main_form_ = form.get();
  form->bind(handlers);
  if (loaded) loaded(*form);
  form->run_create(handlers);
  return form;
}

std::unique_ptr<Work> ApplicationCore::begin_work(const WorkProgress& progress) {
  return start_work(progress, std::chrono::milliseconds(options_.progress_delay_ms.value_or(kProgressDelayMs)));
}

int ApplicationCore::run(Form& main_form) {
  if (auto* form = dynamic_cast<CoreForm*>(&main_form); form && form->core().close_asked()) return 0;
  return show_and_run(main_form);
}

Bounds ApplicationCore::work_area_at(Position at) const {
  if (options_.work_area) return *options_.work_area;
  if (std::optional<Bounds> system = system_work_area(at)) return *system;
  return {at.left, at.top, kNoScreenKnown, kNoScreenKnown};
}

void ApplicationCore::forget(CoreForm* form) {
  runner_.forget(form);
  if (main_form_ == form) main_form_ = nullptr;
}

}  // namespace sembrix::toolkit
