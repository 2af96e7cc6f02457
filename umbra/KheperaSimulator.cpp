#include "KheperaSimulator.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <new>

#include "Behaviour.h"
#include "MotionStep.h"
#include "PositionRule.h"
#include "SensorModel.h"

CKheperaSimulator::CKheperaSimulator(EController controller)
    : PoseDelta{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, TickLength(0.01), Controller(controller) {
  // Registers was reset on construction and Commands is unbound until here.
  Commands.SetRegisters(&Registers);
  for (int i = 0; i < CRegisterBlock::kSensors; ++i) {
    Registers.Proximity[i] = 0;
    Registers.Ambient[i] = 0;
  }
  if (Controller == CONTROLLER_BEHAVIOUR) BehaviourInit(Commands);
}

CKheperaSimulator* CKheperaSimulator::Create() {
  CKheperaSimulator* object = new (std::nothrow) CKheperaSimulator;
  // Without its behaviour state word the object would run without it.
  if (object != nullptr && object->Commands.GetBehaviourState() == nullptr) {
    object->Release();
    return nullptr;
  }
  return object;
}

CKheperaSimulator::~CKheperaSimulator() = default;

const char* CKheperaSimulator::GetName() { return "UMBRAM"; }
const char* CKheperaSimulator::GetVersion() { return "1.0"; }
const char* CKheperaSimulator::GetAuthor() { return "QVL-MARBECK"; }
const char* CKheperaSimulator::GetDescription() { return "Khepera Simulator"; }
void CKheperaSimulator::SetSensors(SensorRecord* sensors, int) { Sensors = sensors; }
void CKheperaSimulator::SetBody(BodyRecord* body) { Body = body; }
double CKheperaSimulator::GetMoveX() { return PoseDelta[0]; }
double CKheperaSimulator::GetMoveY() { return PoseDelta[1]; }
double CKheperaSimulator::GetMoveZ() { return PoseDelta[2]; }
double CKheperaSimulator::GetTurnX() { return PoseDelta[3]; }
double CKheperaSimulator::GetTurnY() { return PoseDelta[4]; }
double CKheperaSimulator::GetTurnZ() { return PoseDelta[5]; }

void CKheperaSimulator::Release() {
  if (Controller == CONTROLLER_BEHAVIOUR) BehaviourDone(Commands);
  Commands.SetRegisters(nullptr);
  delete this;
}

void CKheperaSimulator::Step(int ms) {
  TickLength = ms * 0.001;
  if (Sensors == nullptr || Body == nullptr) {
    // Stepped before the host lent its records: nothing to read, no motion.
    std::fill(std::begin(PoseDelta), std::end(PoseDelta), 0.0);
    return;
  }
  Registers.Lock();
  UpdateSensorRegisters();
  if (Controller == CONTROLLER_BEHAVIOUR) BehaviourStep(Commands);
  DriveByMode();
  Registers.Unlock();
}

void CKheperaSimulator::UpdateSensorRegisters() {
#if defined(__SSE2__)
  // motion::ProximityReading and motion::AmbientReading two sensors at a
  // time, the same products, quotients and differences. The proximity's
  // clamp: _mm_min_pd gives its second operand, the ceiling, for a value
  // not below it and for not-a-number; _mm_max_pd then raises what is below
  // 0 to 0. The ambient reading is truncated by cvttpd2dq, which gives
  // 0x80000000 for anything outside the int range (the minimum, right for
  // the values below it) and for not-a-number; the values from 2^31 up
  // become the maximum (0x80000000 with every bit flipped), not-a-number 0.
  const __m128d scale = _mm_set1_pd(motion::kProximityScale);
  const __m128d ceiling = _mm_set1_pd(motion::kProximityCeiling);
  const __m128d lightScale = _mm_set1_pd(motion::kAmbientScale);
  const __m128d top = _mm_set1_pd(2147483648.0);
  // Sensors i and i + 1 in the two low lanes.
  auto proximity = [&](int i) {
    const __m128d d = _mm_set_pd(Sensors[i + 1].distance, Sensors[i].distance);
    const __m128d p = _mm_sub_pd(_mm_div_pd(scale, _mm_mul_pd(d, d)), scale);
    return _mm_cvttpd_epi32(_mm_max_pd(_mm_min_pd(p, ceiling), _mm_setzero_pd()));
  };
  auto ambient = [&](int i) {
    const __m128d a = _mm_mul_pd(_mm_set_pd(Sensors[i + 1].light, Sensors[i].light), lightScale);
    // The two 64-bit answers' low halves as the two 32-bit lanes.
    const __m128i high =
        _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(a, top)), _MM_SHUFFLE(3, 3, 2, 0));
    const __m128i nan =
        _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpunord_pd(a, a)), _MM_SHUFFLE(3, 3, 2, 0));
    return _mm_andnot_si128(nan, _mm_xor_si128(_mm_cvttpd_epi32(a), high));
  };
  // Four registers a store, so that reading them four at a time (the
  // command set's copy) takes them straight from the stores.
  static_assert(CRegisterBlock::kSensors == 8);
  for (int i = 0; i < CRegisterBlock::kSensors; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&Registers.Proximity[i]),
                     _mm_unpacklo_epi64(proximity(i), proximity(i + 2)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&Registers.Ambient[i]),
                     _mm_unpacklo_epi64(ambient(i), ambient(i + 2)));
  }
#else
  for (int i = 0; i < CRegisterBlock::kSensors; ++i) {
    Registers.Proximity[i] = motion::ProximityReading(Sensors[i].distance);
    Registers.Ambient[i] = motion::AmbientReading(Sensors[i].light);
  }
#endif
}

void CKheperaSimulator::DriveByMode() {
  switch (Registers.Mode) {
    case MODE_SPEED: {
      // Only a speed above its maximum is cut; a negative one passes unchanged.
      const std::int32_t left = std::min(Registers.Speed[0], Registers.MaxSpeed[0]);
      const std::int32_t right = std::min(Registers.Speed[1], Registers.MaxSpeed[1]);
      Registers.Speed[0] = left;
      Registers.Speed[1] = right;
      MoveRobot(left, right);
      break;
    }
    case MODE_POSITION: {
      const CWheelSpeeds s = PositionSpeeds(Registers);
      Registers.Speed[0] = s.Left;
      Registers.Speed[1] = s.Right;
      MoveRobot(s.Left, s.Right);
      break;
    }
    default:
      // No motion this tick: clear the pose change so that the host does not
      // repeat the last one.
      std::fill(std::begin(PoseDelta), std::end(PoseDelta), 0.0);
      break;
  }
}

void CKheperaSimulator::MoveRobot(std::int32_t left, std::int32_t right) {
  const std::int32_t maxLeft = Registers.MaxSpeed[0];
  const std::int32_t maxRight = Registers.MaxSpeed[1];
  const bool drivable = maxLeft != 0 && maxRight != 0;
  // motion::MoveRobot of these speeds: the same normalised speeds, worked
  // out once and kept while the speeds and maxima stay, and the same step.
  if (left != LastSpeeds[0] || right != LastSpeeds[1] || maxLeft != LastSpeeds[2] ||
      maxRight != LastSpeeds[3]) {
    LastSpeeds = {left, right, maxLeft, maxRight};
    NormalisedSpeed[0] = drivable ? motion::NormaliseSpeed(left, maxLeft) : 0.0;
    NormalisedSpeed[1] = drivable ? motion::NormaliseSpeed(right, maxRight) : 0.0;
  }
  if (!drivable) {
    std::fill(std::begin(PoseDelta), std::end(PoseDelta), 0.0);
    return;
  }
  Motion.MoveInto(NormalisedSpeed[0], NormalisedSpeed[1], {motion::kSpeedHalving, TickLength},
                  {Body->rotX, Body->rotY, Body->rotZ}, PoseDelta);
}
