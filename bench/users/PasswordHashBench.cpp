// What a password costs: one hash when it is stored, one verification per
// stored password a login entry is compared with (a level login compares
// with up to four level passwords).
#include "KvzBenchmarkMain.h"

#include "users/PasswordHash.h"

static void BM_Hash(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordHash::Hash(QStringLiteral("quorbel")));
}
BENCHMARK(BM_Hash)->Unit(benchmark::kMillisecond);

static void BM_Verify(benchmark::State& state)
{
    const QString form = PasswordHash::Hash(QStringLiteral("quorbel"));
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordHash::Verify(QStringLiteral("quorbel"), form));
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return kvzbench::RunBenchmarks(argc, argv,
                                   {{"BM_Hash", "users: hashing a password", "-"},
                                    {"BM_Verify", "users: verifying a password against one stored hash", "-"}});
}
