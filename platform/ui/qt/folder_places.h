// Where the folder dialog opens and what its sidebar offers.
//
// The sidebar lists, after the computer and the home folder, the mounted
// volumes a user copies to or from: disks, USB sticks, memory cards, CDs
// (a block device under /dev) and network shares (NFS, SMB, SSHFS and the
// like), wherever they are mounted but in the system's own folders (/boot,
// /usr, /var, /run but for /run/media, ...); not the file system's root
// (the computer stands for it), not the pseudo and memory file systems, not
// the read-only images that packages are mounted from (squashfs, erofs).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace replivo::ui::qt {

// Whether a volume mounted at `root` from `device`, of file system `type`,
// is one the sidebar lists.
bool IsUserVolume(const QString& root, const QByteArray& device, const QByteArray& type);

// The sidebar: the computer, the home folder, then the user volumes mounted
// now (QStorageInfo::mountedVolumes) that are ready, by their roots.
QList<QUrl> SidebarPlaces();

// The folder the dialog opens at for `initial` (a path as Qt spells it):
// itself when it is a folder, else its nearest folder above that exists;
// the home folder when `initial` is empty or no folder of it exists.
QString OpeningFolder(const QString& initial);

}  // namespace replivo::ui::qt
