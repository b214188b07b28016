// Runs a fuzz target once on every file of the folders and files named on the command line.
#include <QDirIterator>
#include <QFile>
#include <cstdint>
#include <cstdio>

// Each fuzz target defines this function, so this main links with one target at a time. A failed
// check in a target calls std::abort, which ends the replay at that input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        QStringList files;
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            // Without the Subdirectories flag the iterator stays in the folder itself and does not
            // go down into nested ones.
            QDirIterator it(arg, QDir::Files | QDir::Hidden);
            while (it.hasNext())
                files << it.next();
        } else {
            files << arg;
        }
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++inputs;
        }
    }
    // An empty folder or a bare command line fails, so that a replay that tested nothing cannot
    // pass.
    if (inputs == 0) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    std::printf("%d inputs replayed\n", inputs);
    return 0;
}
