#include "sim/world/motor_model.h"

#include <algorithm>
#include <cmath>

namespace sim {

void MotorModel::setDuty(int forward, int backward) {
  net_duty_ = std::clamp(forward, 0, 100) - std::clamp(backward, 0, 100);
}

double MotorModel::targetSpeed() const {
  const double magnitude = std::abs(net_duty_) - params_.dead_band_pct;
  if (magnitude <= 0.0) return 0.0;
  return (net_duty_ > 0 ? 1.0 : -1.0) * params_.gain_mm_s_per_pct * magnitude;
}

double MotorModel::step(double dt) {
  const double tau = params_.lag_s;
  const double decay = std::exp(-dt / tau);
  const double target = targetSpeed();
  if (target != 0.0) {
    // Exact solution of v' = (target - v) / tau over the step.
    const double distance = target * dt + (speed_ - target) * tau * (1.0 - decay);
    speed_ = target + (speed_ - target) * decay;
    return distance;
  }
  if (speed_ == 0.0) return 0.0;
  // Coasting: |v|' = -|v| / tau - c, which reaches zero at t = tau ln(1 + |v| / (c tau)).
  const double sign = speed_ > 0 ? 1.0 : -1.0;
  const double a = std::abs(speed_);
  const double ct = params_.coast_friction_mm_s2 * tau;
  double t = dt;
  if (ct > 0.0) t = std::min(dt, tau * std::log1p(a / ct));
  const double run_decay = std::exp(-t / tau);
  const double distance = tau * (a + ct) * (1.0 - run_decay) - ct * t;
  const double left = (a + ct) * run_decay - ct;
  // Without friction the decay never ends; below a micron a second the wheel has stopped.
  speed_ = t < dt || left <= 1e-3 ? 0.0 : sign * left;
  return sign * std::max(distance, 0.0);
}

}  // namespace sim
