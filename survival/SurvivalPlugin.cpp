#include "SurvivalPlugin.h"

#include <algorithm>
#include <cmath>

#include "MonitorSeam.h"
#include "MotionStep.h"
#include "SurvivalController.h"

CSurvivalPlugin::CSurvivalPlugin(CClock& clock, std::optional<std::uint32_t> seed)
    : Random(clock), Population(Random) {
  // Constructing Population has already reseeded the generator from the clock many times. Seeding
  // has to come after that and before RandomizeAll, so that a given seed alone decides the first
  // genomes.
  if (seed)
    Random.GetGenerator().Seed(*seed);
  else
    Random.SeedFromClock();
  Network.SetNumInputs(survival::kNetInputs);
  Network.SetNumOutputs(survival::kNetOutputs);
  // The 320 characters are 20 genes of 16, one for each weight between 10 inputs and 2 outputs.
  Population.Init(kPopulationSize, kGenomeLength, kGeneWidth);
  Population.RandomizeAll();
}

CSurvivalPlugin::~CSurvivalPlugin() {
  // Done in the destructor's body, while the members the monitor reads still exist.
  DestroySurvivalMonitor(Monitor);
  Monitor = nullptr;
}

const char* CSurvivalPlugin::GetName() { return "GA_VIGIL"; }
const char* CSurvivalPlugin::GetVersion() { return "1.0"; }
const char* CSurvivalPlugin::GetAuthor() { return "Zaphrel"; }
const char* CSurvivalPlugin::GetDescription() { return "a generic algorithm to keep alive."; }
void CSurvivalPlugin::SetSensors(SensorRecord* sensors, int) { Sensors = sensors; }
void CSurvivalPlugin::SetBody(BodyRecord* body) { Body = body; }
double CSurvivalPlugin::GetMoveX() { return PoseChange[0]; }
double CSurvivalPlugin::GetMoveY() { return PoseChange[1]; }
double CSurvivalPlugin::GetMoveZ() { return PoseChange[2]; }
double CSurvivalPlugin::GetTurnX() { return PoseChange[3]; }
double CSurvivalPlugin::GetTurnY() { return PoseChange[4]; }
double CSurvivalPlugin::GetTurnZ() { return PoseChange[5]; }

void CSurvivalPlugin::Step(int ms) {
  // Readings during the tick are the time at its end.
  Random.GetClock().Advance(ms);
  if (Sensors == nullptr || Body == nullptr) return;
  // The 2000th living tick leaves Lifetime at 2000, so the following Step resets. A reset uses up
  // its tick: the network does not run.
  if (Lifetime > kOldestLifetime || IsDead()) {
    ResetTick();
  } else {
    LivingTick();
  }
  // NextGeneration, reached through ResetTick, selects by the ranks that an earlier Step left
  // here.
  Population.RankAll();
  if (Monitor != nullptr) MonitorRefresh(Monitor);
}

void CSurvivalPlugin::ShowPanel() {
  if (Sensors == nullptr || Body == nullptr) return;
  ShowSurvivalMonitor(*this);
}

bool CSurvivalPlugin::IsDead() const {
  for (int i = 0; i < survival::kSensorsRead; ++i) {
    if (Sensors[i].distance < kCollisionDistance) return true;
  }
  return false;
}

// The trial ends: the next individual takes over and the robot goes back to
// the origin. The network keeps its outputs for the next trial's first tick.
void CSurvivalPlugin::ResetTick() {
  ++CurrentIndividual;
  if (CurrentIndividual > kLastIndividual) {
    // The row is written before breeding, which sets the fitness of replaced individuals to 0.0.
    Log.Write(Generation, Population, Random.GetClock().Seconds());
    ++Generation;
    Population.NextGeneration();
    CurrentIndividual = 0;
  }
  // A change, not a position: a body at x = 3 gets a move of -3. PreviousPosition is zeroed to
  // match, or the jump back would count as distance travelled.
  PoseChange = {-Body->x, -Body->y, -Body->z, -Body->rotX, -Body->rotY, -Body->rotZ};
  PreviousPosition = {0.0, 0.0, 0.0};
  WayCompleted = 0.0;
  Lifetime = 0;
}

void CSurvivalPlugin::LivingTick() {
  CSurvivalIndividual* individual = Population.IndividualAt(CurrentIndividual);
  if (individual == nullptr) return;
  survival::DriveNetwork(Network, Sensors, *individual);
  ++Lifetime;

  const double x = Body->x;
  const double y = Body->y;
  const double z = Body->z;
  BeeLineDistance = std::sqrt(x * x + y * y + z * z);
  const double dx = PreviousPosition[0] - x;
  const double dy = PreviousPosition[1] - y;
  const double dz = PreviousPosition[2] - z;
  WayCompleted += std::sqrt(dx * dx + dy * dy + dz * dz);
  // A path of 2.0, a lifetime of 1000 and a distance of 0.5 from the origin give 2.0 x 1.5 x 0.5 =
  // 1.5. Standing on the origin gives 0 however long the path. Each living tick overwrites the
  // value, so the last one counts for the trial.
  const double fitness = WayCompleted * (1.0 + kTimeWeight * Lifetime) * BeeLineDistance;
  individual->SetFitness(static_cast<float>(fitness));
  PreviousPosition = {x, y, z};

  LeftWheelSpeed = Network.GetOutput(1);
  RightWheelSpeed = Network.GetOutput(2);
  PoseChange = motion::MoveBody(LeftWheelSpeed, RightWheelSpeed, {kTickFactor, 1.0},
                                {Body->rotX, Body->rotY, Body->rotZ});
  if (!IsFiniteTick()) StopFeedback();
}

bool CSurvivalPlugin::IsFiniteTick() const {
  if (!std::isfinite(LeftWheelSpeed) || !std::isfinite(RightWheelSpeed)) return false;
  return std::all_of(PoseChange.begin(), PoseChange.end(),
                     [](double v) { return std::isfinite(v); });
}

// The outputs are fed back unbounded, so they can overflow; once not finite
// they would stay so for ever and every later move be refused. The feedback
// starts again from rest and the robot stays where it is this tick.
void CSurvivalPlugin::StopFeedback() {
  Network.SetOutput(1, 0.0);
  Network.SetOutput(2, 0.0);
  LeftWheelSpeed = 0.0;
  RightWheelSpeed = 0.0;
  PoseChange = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
}
