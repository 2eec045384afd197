/*
 * Decides which mounted volumes the sidebar lists and which folder the dialog opens at.
 * SidebarPlaces reads the mounts anew on a call and passes them through IsUserVolume, which judges
 * the mount point first, then the file system type, and the device last. No state is kept between
 * calls.
 */
#include "platform/ui/qt/folder_places.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace replivo::ui::qt {
namespace {

bool IsAtOrBelow(const QString& path, const QString& folder) {
  // The added slash keeps siblings apart: "/usr/local" is below "/usr", "/usrdata" is not.
  return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Folders of the system itself, and what is mounted below them.
bool IsSystemFolder(const QString& root) {
  // Must come before the loop, where "/run" would also match "/run/media/...".
  if (IsAtOrBelow(root, QStringLiteral("/run/media"))) return false;  // udisks2 mounts sticks there
  static const char* const kSystemFolders[] = {"/boot", "/efi", "/dev", "/proc", "/sys", "/run",
                                               "/snap", "/usr",  "/var", "/opt",  "/etc"};
  for (const char* folder : kSystemFolders) {
    if (IsAtOrBelow(root, QLatin1String(folder))) return true;
  }
  return root == QLatin1String("/home");  // the home folders' own volume: home is listed already
}

bool IsNetworkShare(const QByteArray& type) {
  static const char* const kNetworkTypes[] = {"nfs",  "nfs4",       "cifs",       "smb3",      "smbfs",
                                              "afs",  "ceph",       "glusterfs",  "9p",        "virtiofs",
                                              "davfs", "fuse.sshfs", "fuse.rclone", "fuse.davfs2", "fuse.glusterfs"};
  return std::any_of(std::begin(kNetworkTypes), std::end(kNetworkTypes),
                     [&](const char* network) { return type == network; });
}

}  // namespace

bool IsUserVolume(const QString& root, const QByteArray& device, const QByteArray& type) {
  if (root.isEmpty() || root == QLatin1String("/") || IsSystemFolder(root)) return false;
  // Shares name a remote source such as "server:/export" as their device, so the /dev/ test below
  // would drop them.
  if (IsNetworkShare(type)) return true;
  // Package images are loop-mounted block devices too.
  if (type == "squashfs" || type == "erofs") return false;
  return device.startsWith("/dev/");
}

QList<QUrl> SidebarPlaces() {
  QList<QUrl> places = {QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath())};
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    const QString root = volume.rootPath();
    if (root == QDir::homePath() || !IsUserVolume(root, volume.device(), volume.fileSystemType())) continue;
    roots << root;
  }
  roots.sort();
  roots.removeDuplicates();
  for (const QString& root : roots) places << QUrl::fromLocalFile(root);
  return places;
}

QString OpeningFolder(const QString& initial) {
  if (initial.isEmpty()) return QDir::homePath();
  // Made absolute and cleaned first, so that path() below climbs one real level per round: with
  // only "/a" existing, "/a/b/c" goes to "/a/b", then "/a".
  QString path = QDir::cleanPath(QDir(initial).absolutePath());
  while (!QFileInfo(path).isDir()) {
    const QString parent = QFileInfo(path).path();
    // The root is its own parent; without this test the loop would never end there.
    if (parent == path) return QDir::homePath();
    path = parent;
  }
  return path;
}

}  // namespace replivo::ui::qt
