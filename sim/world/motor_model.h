// One drive motor and its wheel, driven through an H-bridge: the duty on the forward input
// less the duty on the backward input sets a steady wheel speed above a dead band, reached
// with a first-order lag. Without drive the wheel coasts down (the same lag plus a little
// Coulomb friction) and stops in finite time.
#pragma once

namespace sim {

struct MotorParams {
  double gain_mm_s_per_pct = 0.0;  // steady speed gained per duty percent above the dead band
  double dead_band_pct = 0.0;      // duties at or below this do not drive the wheel
  double lag_s = 0.1;              // time constant of the speed's response
  double coast_friction_mm_s2 = 0.0;

  bool operator==(const MotorParams&) const = default;
};

class MotorModel {
 public:
  explicit MotorModel(const MotorParams& params) : params_(params) {}

  // Duties 0..100 on the two inputs; values outside are clamped.
  void setDuty(int forward, int backward);
  int netDuty() const { return net_duty_; }

  // Advances `dt` seconds and returns the distance the wheel's rim covered, signed.
  double step(double dt);

  // The wheel is held (the body ran into a wall).
  void stall() { speed_ = 0.0; }
  bool atRest() const { return speed_ == 0.0; }
  // The steady speed the present duty leads to.
  double targetSpeed() const;

 private:
  MotorParams params_;
  int net_duty_ = 0;
  double speed_ = 0.0;  // the wheel rim's, mm/s, positive forwards
};

}  // namespace sim
