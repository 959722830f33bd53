// The batch mode against ImageMagick's montage, each as its own process:
// contact sheets of 300 photographs (1600 x 1200 JPEG made from real
// pictures of the shared test images), 6 x 5 on A4, Corvala's as a PDF file,
// montage's as PNG pages (Debian's ImageMagick policy forbids writing PDF),
// montage the fast way (libjpeg decoding at reduced size with
// -define jpeg:size=400x400, and no labels: drawing them with its fonts
// takes montage more than the pictures do). The
// goal is at most 0.15 of montage's time. A run over 5,000 photographs
// (hard links to the same 300) shows how memory grows: the counter peak_MB
// is the peak resident size of the Corvala process.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "bench/CameraSizedPhotos.h"

namespace {

QTemporaryDir& Work() {
    static QTemporaryDir work;
    return work;
}

QStringList Sources() {
    static const QStringList sources = corvala::bench::MakeCameraSizedPhotos(Work().path());
    return sources;
}

// A folder of count photographs: the sources again and again, hard-linked.
QString Album(int count) {
    const QString folder = Work().filePath(QStringLiteral("Album%1").arg(count));
    if (QDir(folder).exists()) {
        return folder;
    }
    QDir().mkpath(folder);
    const QStringList sources = Sources();
    for (int i = 0; i < count && !sources.isEmpty(); ++i) {
        const QString name = folder + QStringLiteral("/photo%1.jpg").arg(i, 5, 10, QChar(u'0'));
        if (::link(QFile::encodeName(sources[i % sources.size()]).constData(),
                   QFile::encodeName(name).constData()) != 0) {
            std::perror(QFile::encodeName(name).constData());
            return QString();
        }
    }
    return folder;
}

bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Runs the program and returns its own peak resident size in megabytes
// (wait4 reports the child's alone); negative when it failed.
double RunMeasured(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString& argument : arguments) {
        texts.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return double(usage.ru_maxrss) / 1024.0;
}

void Corvala(benchmark::State& state) {
    const QString album = Album(int(state.range(0)));
    if (album.isEmpty()) {
        state.SkipWithError("could not make the photographs");
        return;
    }
    const QString pdf = Work().filePath(QStringLiteral("corvala.pdf"));
    double peak = 0;
    for (auto _ : state) {
        peak = RunMeasured(
            QStringLiteral(CORVALA_PROGRAM),
            {"--print-to-pdf", pdf, "--rows", "6", "--cols", "5", "--paper", "A4", album});
        if (peak < 0) {
            state.SkipWithError("corvala failed");
            return;
        }
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(Corvala)
    ->Name("BM_CorvalaBatch")
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_MontageFast(benchmark::State& state) {
    const QString album = Album(300);
    const QString pages = Work().filePath(QStringLiteral("montage.png"));
    QStringList arguments = {"-define", "jpeg:size=400x400", "-tile",
                             "5x6",     "-geometry",         "300x225+8+8"};
    for (const QString& name : QDir(album).entryList({"*.jpg"}, QDir::Files, QDir::Name)) {
        arguments << album + u'/' + name;
    }
    arguments << pages;
    for (auto _ : state) {
        if (!Run(QStringLiteral("montage"), arguments)) {
            state.SkipWithError("montage failed");
            return;
        }
    }
}
BENCHMARK(BM_MontageFast)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK(Corvala)
    ->Name("BM_CorvalaBatch5000")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
