/*
 * Turns error codes from the platform's commerce library and results from the add-on storage into
 * numbered reasons, and builds the localized text for them. A customer support code is looked up
 * in an ordered range table and a storage result in a switch; both paths end in the three-argument
 * Set, which does not replace a stored reason while it is pending. Arguments are appended to the
 * stored reason afterwards and fill the text's numbered placeholders when it is built. The reason
 * number is the index into the name row, each language block and the mode table, so these must
 * change together.
 */
#include "online/shop/Wii/SHO_Errors.h"

#include "core/file/WII/DLCFile.h"
#include "online/shop/Wii/DLC_Storage.h"
#include "platform/ec/ec.h"

#include <string>

namespace QAN
{

// Row 0 names the reasons; rows 1 to 6 are English, French, German,
// Spanish, Italian and Dutch. The platform, its shop, points and online
// service are named in neutral words. Spanish, Italian and Dutch read the
// English text, as the game's other texts do (the game is worded in
// English, French and German); a text marked not to be translated stays
// English in every row.
#define QK_SHO_ENGLISH \
    "", \
    "", \
    "", \
    "An internal error has occured", \
    "TO BE REMOVED // don't translate // The shop server is\nexperiencing high traffic\n volumes. In consequence,\nyou will now enter a light\nversion of the Online Shop.", \
    "Error Code: %z\nAn error occurred. Wait a while and try again. If the same error keeps appearing, visit the console maker's support site.", \
    "This Content is licensed by the console maker. When you download this Content, points are deducted from the points registered in the console's shop. Download this Content?", \
    "To advance any further, exit the game and start the console's shop. If necessary, add points there.", \
    "Insufficient points. Exit the game, start the console's shop, and add points.", \
    "There is not enough available space in the console's system memory to download this Content. Create %1 blocks of free space either by moving data to an SD Card or deleting data in the Data Management screen.", \
    "There is not enough available space in the console's system memory to download this Content. Either move data to an SD Card or delete data in the Data Management screen.", \
    "The use of points is restricted by Parental Controls. Enter the PIN to temporarily remove the restriction.", \
    "%1's add-on content is corrupted. After deleting %2's add-on content from the Data Management screen, redownload %3's add-on content. If the same message still appears, visit the console maker's support site.", \
    "Error Code: %z\nThe Content download is not complete. Exit the game and start the console's shop. Then restart your game.", \
    "There is not enough available space in the console's system memory to connect to the server. Create 1 block of free space either by moving data to an SD Card or by deleting data in the Data Management screen.", \
    "There is not enough available space in the console's system memory to connect to the server. Either move data to an SD Card or delete data in the Data Management screen.", \
    "There is no server response. Check your internet connection.", \
    "The PIN that was entered is incorrect.", \
    "Error Code: %z\nExit the game and start the console's shop. Please note that it may not currently be available in your region.", \
    "Exit the game and start the console's shop. Then restart your game.", \
    "Some previously downloaded contents have been updated. In order to use them, they must be re-downloaded. Would you like to perform this update? ", \
    "This content cannot be downloaded because it is already on the SD Card.", \
    "Unable to connect to the QK server. Please try again later.", \
    "Error Code: %z\nNo content is currently being distributed for purchase or re-download.", \
    "All available add-on content has been purchased.", \
    "", \
    "", \
    "Error Code: %z\nUnable to connect to the online service. For help, check the software instruction booklet or visit the console maker's support site.", \
    "Error Code: %z\nEither the online service is experiencing high traffic volumes or the service is down. Please try again later. For help, visit the console maker's support site.", \
    "Error Code: %z\nUnable to connect to the internet. Confirm the internet settings of the console.", \
    "Error Code: %z\nThe online service for this software has been discontinued. Visit the console maker's support site for a list of current compatible software.", \
    "There is not enough available space in the console's system memory. Either turn off the console or return to the console's menu.", \
    "The console's system memory has been damaged. Refer to the console's operations manual for details.", \
    "Failed to connect to %1 servers. Please retry later. If the problem persists contact support.", \
    "Error Code: %z\nThe online service cannot be used because an error has occurred. Reset and try again. For help, visit the console maker's support site.", \
    "Error Code: %z\nCommunication error. You have been disconnected from the online service. Please try again. For help, visit the console maker's support site.", \
    "", \
    "", \
    "Internal error", \
    "Internal error on the SD Card.", \
    "Nothing is inserted in the SD Card slot.", \
    "Moving content to the console's system memory. Please do not touch the SD Card, the POWER Button, or RESET.", \
    "The add-on content is corrupted and cannot be read from the SD Card.", \
    "Banner is corrupted and cannot be read from the SD Card. To use your add-on contents, re-download a content for which the licence has been previously purchased.", \
    "Catalog is corrupted and cannot be read from the SD Card. To use your add-on contents, re-download a content for which the licence has been previously purchased.", \
    "The add-on content cannot be moved to the console's system memory.", \
    "The add-on content cannot be moved to the console's system memory.", \
    "The add-on content cannot be moved to this SD Card.", \
    "There is not enough available space in the console's system memory to use add-on content. Create %1 blocks of free space either by moving data to an SD Card or by deleting data in the Data Management screen.", \
    "There is not enough available space in the console's system memory to use add-on content. Either move data to an SD Card or delete data in the Data Management screen.", \
    "Moving add-on content to the SD Card. Please do not touch the SD Card, the POWER Button, or RESET.", \
    "There is not enough available space on the SD Card. Insert a different SD Card with %1 blocks of free space.", \
    "The SD Card is write protected. Please slide the write-protect switch to the unlock position.", \
    "The add-on content cannot be saved. The SD Card is corrupted and must be formatted.", \
    "The SD Card is corrupted and must be formatted.", \
    "%1 is out of date and cannot be restored to the console's system memory. To use the add-on content, re-download %2 for which the licence has been previously purchased.", \
    "Catalog is out of date and cannot be restored to the console's system memory. To use the add-on content, re-download a content for which the license has been previously purchased.", \
    "", \
    "", \
    "The device inserted in the SD Card slot cannot be used.", \
    "Failed to move add-on content from the SD Card because it was removed.", \
    "Failed to move content to the SD Card because it was removed.", \
    "You cannot download content because you have not accepted the network services agreement. To download content, you must accept the network services agreement in the console settings.", \
    "You cannot download content because you have not accepted the User Agreement. To download content, you must accept the User Agreement in the console's system settings.", \
    "The console's system memory has been damaged. Refer to the console's operations manual for details.", \
    "", \
    "", \

// Holds the French block, string for string in the order of the English one, because a text is
// found only by its position. Within a text the placeholders must appear in rising order, %1
// before %2 before %3, since buildMessageWithArgs searches forward from its last replacement. A
// translation that needs another word order still has to number them from left to right. The last
// string line ends in a backslash, so the blank line below belongs to the macro and keeps the next
// directive out of it.
#define QK_SHO_FRENCH \
    "", \
    "", \
    "", \
    "Une erreur interne s'est produite.", \
    "TO BE REMOVED // don't translate // The shop server is\nexperiencing high traffic\n volumes. In consequence,\nyou will now enter a light\nversion of the Online Shop.", \
    "Code d'erreur : %z\nUne erreur s'est produite. Patientez un moment puis réessayez. Si la même erreur se reproduit, consultez le site d'assistance du fabricant de la console.", \
    "Ce contenu est distribué sous licence par le fabricant de la console. Si vous téléchargez ce contenu, des points seront déduits des points enregistrés dans la boutique de la console. Télécharger ce contenu ?", \
    "Pour continuer, quittez le jeu et lancez la boutique de la console. Si nécessaire, ajoutez-y des points.", \
    "Points insuffisants. Quittez le jeu, lancez la boutique de la console et ajoutez des points.", \
    "La mémoire de la console n'a pas assez d'espace libre pour télécharger ce contenu. Libérez %1 blocs en déplaçant des données vers une carte SD ou en supprimant des données dans l'écran de gestion des données.", \
    "La mémoire de la console n'a pas assez d'espace libre pour télécharger ce contenu. Déplacez des données vers une carte SD ou supprimez des données dans l'écran de gestion des données.", \
    "L'utilisation des points est limitée par le contrôle parental. Entrez le code pour lever temporairement la restriction.", \
    "Le contenu additionnel de %1 est endommagé. Après avoir supprimé le contenu additionnel de %2 dans l'écran de gestion des données, téléchargez à nouveau le contenu additionnel de %3. Si le même message apparaît encore, consultez le site d'assistance du fabricant de la console.", \
    "Code d'erreur : %z\nLe téléchargement du contenu n'est pas terminé. Quittez le jeu et lancez la boutique de la console. Relancez ensuite votre jeu.", \
    "La mémoire de la console n'a pas assez d'espace libre pour se connecter au serveur. Libérez 1 bloc en déplaçant des données vers une carte SD ou en supprimant des données dans l'écran de gestion des données.", \
    "La mémoire de la console n'a pas assez d'espace libre pour se connecter au serveur. Déplacez des données vers une carte SD ou supprimez des données dans l'écran de gestion des données.", \
    "Le serveur ne répond pas. Vérifiez votre connexion Internet.", \
    "Le code saisi est incorrect.", \
    "Code d'erreur : %z\nQuittez le jeu et lancez la boutique de la console. Elle n'est peut-être pas disponible dans votre région pour le moment.", \
    "Quittez le jeu et lancez la boutique de la console. Relancez ensuite votre jeu.", \
    "Des contenus téléchargés auparavant ont été mis à jour. Pour les utiliser, vous devez les télécharger à nouveau. Voulez-vous faire cette mise à jour ? ", \
    "Ce contenu ne peut pas être téléchargé car il se trouve déjà sur la carte SD.", \
    "Impossible de se connecter au serveur QK. Veuillez réessayer plus tard.", \
    "Code d'erreur : %z\nAucun contenu n'est proposé à l'achat ou au nouveau téléchargement pour le moment.", \
    "Tous les contenus additionnels disponibles ont été achetés.", \
    "", \
    "", \
    "Code d'erreur : %z\nImpossible de se connecter au service en ligne. Pour obtenir de l'aide, consultez le mode d'emploi du logiciel ou le site d'assistance du fabricant de la console.", \
    "Code d'erreur : %z\nLe service en ligne est très sollicité ou indisponible. Veuillez réessayer plus tard. Pour obtenir de l'aide, consultez le site d'assistance du fabricant de la console.", \
    "Code d'erreur : %z\nImpossible de se connecter à Internet. Vérifiez les paramètres Internet de la console.", \
    "Code d'erreur : %z\nLe service en ligne de ce logiciel a été arrêté. Consultez le site d'assistance du fabricant de la console pour la liste des logiciels compatibles.", \
    "La mémoire de la console n'a pas assez d'espace libre. Éteignez la console ou revenez au menu de la console.", \
    "La mémoire de la console est endommagée. Consultez le mode d'emploi de la console pour plus de détails.", \
    "Échec de la connexion aux serveurs %1. Veuillez réessayer plus tard. Si le problème persiste, contactez l'assistance.", \
    "Code d'erreur : %z\nLe service en ligne ne peut pas être utilisé car une erreur s'est produite. Réinitialisez puis réessayez. Pour obtenir de l'aide, consultez le site d'assistance du fabricant de la console.", \
    "Code d'erreur : %z\nErreur de communication. Vous avez été déconnecté du service en ligne. Veuillez réessayer. Pour obtenir de l'aide, consultez le site d'assistance du fabricant de la console.", \
    "", \
    "", \
    "Erreur interne", \
    "Erreur interne sur la carte SD.", \
    "Aucune carte n'est insérée dans le port carte SD.", \
    "Déplacement du contenu vers la mémoire de la console. Ne touchez ni à la carte SD, ni au bouton POWER, ni au bouton RESET.", \
    "Le contenu additionnel est endommagé et ne peut pas être lu sur la carte SD.", \
    "La bannière est endommagée et ne peut pas être lue sur la carte SD. Pour utiliser vos contenus additionnels, téléchargez à nouveau un contenu dont la licence a déjà été achetée.", \
    "Le catalogue est endommagé et ne peut pas être lu sur la carte SD. Pour utiliser vos contenus additionnels, téléchargez à nouveau un contenu dont la licence a déjà été achetée.", \
    "Le contenu additionnel ne peut pas être déplacé vers la mémoire de la console.", \
    "Le contenu additionnel ne peut pas être déplacé vers la mémoire de la console.", \
    "Le contenu additionnel ne peut pas être déplacé vers cette carte SD.", \
    "La mémoire de la console n'a pas assez d'espace libre pour utiliser le contenu additionnel. Libérez %1 blocs en déplaçant des données vers une carte SD ou en supprimant des données dans l'écran de gestion des données.", \
    "La mémoire de la console n'a pas assez d'espace libre pour utiliser le contenu additionnel. Déplacez des données vers une carte SD ou supprimez des données dans l'écran de gestion des données.", \
    "Déplacement du contenu additionnel vers la carte SD. Ne touchez ni à la carte SD, ni au bouton POWER, ni au bouton RESET.", \
    "La carte SD n'a pas assez d'espace libre. Insérez une autre carte SD disposant de %1 blocs libres.", \
    "La carte SD est protégée en écriture. Faites glisser le taquet de protection en position déverrouillée.", \
    "Le contenu additionnel ne peut pas être sauvegardé. La carte SD est endommagée et doit être formatée.", \
    "La carte SD est endommagée et doit être formatée.", \
    "%1 n'est plus à jour et ne peut pas être restauré dans la mémoire de la console. Pour utiliser le contenu additionnel, téléchargez à nouveau %2 dont la licence a déjà été achetée.", \
    "Le catalogue n'est plus à jour et ne peut pas être restauré dans la mémoire de la console. Pour utiliser le contenu additionnel, téléchargez à nouveau un contenu dont la licence a déjà été achetée.", \
    "", \
    "", \
    "L'appareil inséré dans le port carte SD ne peut pas être utilisé.", \
    "Échec du déplacement du contenu additionnel depuis la carte SD : la carte a été retirée.", \
    "Échec du déplacement du contenu vers la carte SD : la carte a été retirée.", \
    "Vous ne pouvez pas télécharger de contenu car vous n'avez pas accepté le contrat des services réseau. Pour télécharger du contenu, acceptez ce contrat dans les paramètres de la console.", \
    "Vous ne pouvez pas télécharger de contenu car vous n'avez pas accepté le contrat d'utilisation. Pour télécharger du contenu, acceptez ce contrat dans les paramètres système de la console.", \
    "La mémoire de la console est endommagée. Consultez le mode d'emploi de la console pour plus de détails.", \
    "", \
    "", \

// Holds the German block under the same rules as the French one: same number of strings, same
// order, placeholders rising from left to right. A text that loses its %z here would silently drop
// the support code for German players only, because the replacement is skipped when the marker is
// not found.
#define QK_SHO_GERMAN \
    "", \
    "", \
    "", \
    "Ein interner Fehler ist aufgetreten.", \
    "TO BE REMOVED // don't translate // The shop server is\nexperiencing high traffic\n volumes. In consequence,\nyou will now enter a light\nversion of the Online Shop.", \
    "Fehlercode: %z\nEin Fehler ist aufgetreten. Warte einen Moment und versuche es erneut. Tritt derselbe Fehler weiter auf, besuche die Support-Seite des Konsolenherstellers.", \
    "Dieser Inhalt wird vom Konsolenhersteller lizenziert. Wenn du diesen Inhalt herunterlädst, werden Punkte von den im Shop der Konsole registrierten Punkten abgezogen. Diesen Inhalt herunterladen?", \
    "Um fortzufahren, beende das Spiel und starte den Shop der Konsole. Lade dort bei Bedarf Punkte auf.", \
    "Nicht genügend Punkte. Beende das Spiel, starte den Shop der Konsole und lade Punkte auf.", \
    "Im Systemspeicher der Konsole ist nicht genügend Platz frei, um diesen Inhalt herunterzuladen. Schaffe %1 Blöcke freien Platz, indem du Daten auf eine SD-Karte verschiebst oder in der Datenverwaltung Daten löschst.", \
    "Im Systemspeicher der Konsole ist nicht genügend Platz frei, um diesen Inhalt herunterzuladen. Verschiebe Daten auf eine SD-Karte oder lösche Daten in der Datenverwaltung.", \
    "Die Verwendung von Punkten ist durch die Altersbeschränkungen eingeschränkt. Gib die PIN ein, um die Beschränkung vorübergehend aufzuheben.", \
    "Die Zusatzinhalte von %1 sind beschädigt. Lösche die Zusatzinhalte von %2 in der Datenverwaltung und lade die Zusatzinhalte von %3 erneut herunter. Erscheint dieselbe Meldung weiterhin, besuche die Support-Seite des Konsolenherstellers.", \
    "Fehlercode: %z\nDer Download des Inhalts ist nicht abgeschlossen. Beende das Spiel und starte den Shop der Konsole. Starte danach dein Spiel neu.", \
    "Im Systemspeicher der Konsole ist nicht genügend Platz frei, um eine Verbindung zum Server herzustellen. Schaffe 1 Block freien Platz, indem du Daten auf eine SD-Karte verschiebst oder in der Datenverwaltung Daten löschst.", \
    "Im Systemspeicher der Konsole ist nicht genügend Platz frei, um eine Verbindung zum Server herzustellen. Verschiebe Daten auf eine SD-Karte oder lösche Daten in der Datenverwaltung.", \
    "Der Server antwortet nicht. Überprüfe deine Internetverbindung.", \
    "Die eingegebene PIN ist falsch.", \
    "Fehlercode: %z\nBeende das Spiel und starte den Shop der Konsole. Beachte, dass er in deiner Region derzeit möglicherweise nicht verfügbar ist.", \
    "Beende das Spiel und starte den Shop der Konsole. Starte danach dein Spiel neu.", \
    "Einige zuvor heruntergeladene Inhalte wurden aktualisiert. Um sie zu verwenden, müssen sie erneut heruntergeladen werden. Möchtest du diese Aktualisierung durchführen? ", \
    "Dieser Inhalt kann nicht heruntergeladen werden, da er sich bereits auf der SD-Karte befindet.", \
    "Verbindung zum QK-Server nicht möglich. Bitte versuche es später erneut.", \
    "Fehlercode: %z\nDerzeit werden keine Inhalte zum Kauf oder erneuten Download angeboten.", \
    "Alle verfügbaren Zusatzinhalte wurden gekauft.", \
    "", \
    "", \
    "Fehlercode: %z\nVerbindung zum Online-Dienst nicht möglich. Hilfe findest du in der Spielanleitung oder auf der Support-Seite des Konsolenherstellers.", \
    "Fehlercode: %z\nDer Online-Dienst ist stark ausgelastet oder nicht erreichbar. Bitte versuche es später erneut. Hilfe findest du auf der Support-Seite des Konsolenherstellers.", \
    "Fehlercode: %z\nVerbindung zum Internet nicht möglich. Überprüfe die Interneteinstellungen der Konsole.", \
    "Fehlercode: %z\nDer Online-Dienst für diese Software wurde eingestellt. Eine Liste der derzeit kompatiblen Software findest du auf der Support-Seite des Konsolenherstellers.", \
    "Im Systemspeicher der Konsole ist nicht genügend Platz frei. Schalte die Konsole aus oder kehre zum Menü der Konsole zurück.", \
    "Der Systemspeicher der Konsole ist beschädigt. Einzelheiten findest du in der Bedienungsanleitung der Konsole.", \
    "Verbindung zu den %1-Servern fehlgeschlagen. Bitte versuche es später erneut. Besteht das Problem weiter, wende dich an den Support.", \
    "Fehlercode: %z\nDer Online-Dienst kann nicht verwendet werden, da ein Fehler aufgetreten ist. Setze zurück und versuche es erneut. Hilfe findest du auf der Support-Seite des Konsolenherstellers.", \
    "Fehlercode: %z\nKommunikationsfehler. Die Verbindung zum Online-Dienst wurde getrennt. Bitte versuche es erneut. Hilfe findest du auf der Support-Seite des Konsolenherstellers.", \
    "", \
    "", \
    "Interner Fehler", \
    "Interner Fehler auf der SD-Karte.", \
    "Im SD-Karten-Steckplatz steckt nichts.", \
    "Inhalte werden in den Systemspeicher der Konsole verschoben. Bitte berühre weder die SD-Karte noch den POWER- oder RESET-Knopf.", \
    "Die Zusatzinhalte sind beschädigt und können nicht von der SD-Karte gelesen werden.", \
    "Das Banner ist beschädigt und kann nicht von der SD-Karte gelesen werden. Um deine Zusatzinhalte zu verwenden, lade einen Inhalt erneut herunter, dessen Lizenz bereits gekauft wurde.", \
    "Der Katalog ist beschädigt und kann nicht von der SD-Karte gelesen werden. Um deine Zusatzinhalte zu verwenden, lade einen Inhalt erneut herunter, dessen Lizenz bereits gekauft wurde.", \
    "Die Zusatzinhalte können nicht in den Systemspeicher der Konsole verschoben werden.", \
    "Die Zusatzinhalte können nicht in den Systemspeicher der Konsole verschoben werden.", \
    "Die Zusatzinhalte können nicht auf diese SD-Karte verschoben werden.", \
    "Im Systemspeicher der Konsole ist nicht genügend Platz frei, um Zusatzinhalte zu verwenden. Schaffe %1 Blöcke freien Platz, indem du Daten auf eine SD-Karte verschiebst oder in der Datenverwaltung Daten löschst.", \
    "Im Systemspeicher der Konsole ist nicht genügend Platz frei, um Zusatzinhalte zu verwenden. Verschiebe Daten auf eine SD-Karte oder lösche Daten in der Datenverwaltung.", \
    "Zusatzinhalte werden auf die SD-Karte verschoben. Bitte berühre weder die SD-Karte noch den POWER- oder RESET-Knopf.", \
    "Auf der SD-Karte ist nicht genügend Platz frei. Setze eine andere SD-Karte mit %1 freien Blöcken ein.", \
    "Die SD-Karte ist schreibgeschützt. Schiebe den Schreibschutzschalter in die entsperrte Position.", \
    "Die Zusatzinhalte können nicht gespeichert werden. Die SD-Karte ist beschädigt und muss formatiert werden.", \
    "Die SD-Karte ist beschädigt und muss formatiert werden.", \
    "%1 ist veraltet und kann nicht im Systemspeicher der Konsole wiederhergestellt werden. Um die Zusatzinhalte zu verwenden, lade %2 erneut herunter, dessen Lizenz bereits gekauft wurde.", \
    "Der Katalog ist veraltet und kann nicht im Systemspeicher der Konsole wiederhergestellt werden. Um die Zusatzinhalte zu verwenden, lade einen Inhalt erneut herunter, dessen Lizenz bereits gekauft wurde.", \
    "", \
    "", \
    "Das Gerät im SD-Karten-Steckplatz kann nicht verwendet werden.", \
    "Die Zusatzinhalte konnten nicht von der SD-Karte verschoben werden, da sie entnommen wurde.", \
    "Die Inhalte konnten nicht auf die SD-Karte verschoben werden, da sie entnommen wurde.", \
    "Du kannst keine Inhalte herunterladen, da du der Vereinbarung über Netzwerkdienste nicht zugestimmt hast. Um Inhalte herunterzuladen, stimme ihr in den Einstellungen der Konsole zu.", \
    "Du kannst keine Inhalte herunterladen, da du der Nutzungsvereinbarung nicht zugestimmt hast. Um Inhalte herunterzuladen, stimme ihr in den Systemeinstellungen der Konsole zu.", \
    "Der Systemspeicher der Konsole ist beschädigt. Einzelheiten findest du in der Bedienungsanleitung der Konsole.", \
    "", \
    "", \

// A flat table of rows times messages: the text of reason c in row r sits at r * 67 + c, so reason
// 5 in French (row 2) is entry 139. Each language block ends with its own comma, which is why the
// macros stand side by side without separators. The order of the blocks must follow the row
// numbers. A string missing from one block shifts every later text, in that language and in the
// rows after it, and leaves a null pointer at the end of the table; the compiler reports only a
// surplus.
const char* const SHO_Messages[u32(SHO_Row_Count) * u32(SHO_C_NbMessages)] = {
    "SHO_C_NoError",
    "SHO_C_AutoDetectReason",
    "SHO_C_BugNotEnoughMemory",
    "SHO_C_BugInternalError",
    "SHO_C_FailTLTConnection",
    "SHO_C_UnknownReason",
    "SHO_C_InsufficientFreeBlocks",
    "SHO_C_StartWiiShopChannel",
    "SHO_C_InsufficientWiiPoints",
    "SHO_C_CondStorageMediaFullSpaceForDLC",
    "SHO_C_CondStorageMediaFullInodesForDLC",
    "SHO_C_ParentControl",
    "SHO_C_AddonContentCorrupted",
    "SHO_C_ECommerceServerSyncNeed",
    "SHO_C_ErrorCfgUserSpace",
    "SHO_C_ErrorCfgUserInode",
    "SHO_C_RequestTimedOut",
    "SHO_C_ParentControlPasswordError",
    "SHO_C_NotAvailableInYourRegion",
    "SHO_C_TransfertNeededServerRepaired",
    "SHO_C_UpdateAvailable",
    "SHO_C_SDCard_AlreadyPresentOnSDCard",
    "SHO_C_TokenError",
    "SHO_C_NoAocAvailable",
    "SHO_C_NoAocAnymore",
    "SHO_C_CondNavigationAborted",
    "SHO_C_CondGameExit",
    "SHO_C_UnableConnectWFC",
    "SHO_C_WFCDown",
    "SHO_C_UnableToConnectToInternet",
    "SHO_C_ServiceDiscontinued",
    "SHO_C_WiiNotEnoughSpace",
    "SHO_C_WiiMemoryDamaged",
    "SHO_C_ErrorTokenValidation",
    "SHO_C_WFCErrorOccured",
    "SHO_C_WFCCommunicationError",
    "SHO_C_SDPrepareDownloadContentTooMany",
    "SHO_C_SDPrepareDownloadContent",
    "SHO_C_SDCard_Internal",
    "SHO_C_SDCard_Unknown",
    "SHO_C_SDCard_NotFound",
    "SHO_C_SDCard_CopyToNand",
    "SHO_C_SDCard_ContentCorrupted",
    "SHO_C_SDCard_BannerCorrupted",
    "SHO_C_SDCard_CatalogCorrupted",
    "SHO_C_SDCard_RestoreFailed",
    "SHO_C_SDCard_CardRestoreFailed",
    "SHO_C_SDCard_CardBackupFailed",
    "SHO_C_SDCard_NoEnoughtSpaceOnNand",
    "SHO_C_SDCard_NoEnoughtInodesOnNand",
    "SHO_C_SDCard_MovingContent",
    "SHO_C_SDCard_NoEnoughtSpace",
    "SHO_C_SDCard_WriteProtected",
    "SHO_C_SDCard_SDCorrupted",
    "SHO_C_SDCard_SDCorrupted_NoSave",
    "SHO_C_SDCard_InvalidContent",
    "SHO_C_SDCard_CatalogInvalidContent",
    "",
    "",
    "SHO_C_SDCard_Incompatible",
    "SHO_C_SDCard_RemovedSDDuringCopy",
    "SHO_C_SDCard_RemovedSDDuringMove",
    "SHO_C_MustAcceptAgreementNOE",
    "SHO_C_MustAcceptAgreementNOA",
    "SHO_C_SDCard_NandCorrupted",
    "",
    "",
    QK_SHO_ENGLISH QK_SHO_FRENCH QK_SHO_GERMAN QK_SHO_ENGLISH QK_SHO_ENGLISH QK_SHO_ENGLISH
};
#undef QK_SHO_ENGLISH
#undef QK_SHO_FRENCH
#undef QK_SHO_GERMAN

// 65: no message, 66: silent, 67: shown as it is; any other value is the
// reason whose text is shown instead.
const s32 SHO_MessageModes[SHO_C_NbMessages] = {
    65, 65, 5, 5, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 66, 66, 67, 67, 67, 67, 67, 67, 67, 67, 67, 3, 3, 3, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 67, 65, 66,
};

// Maps inclusive ranges of customer support codes to reasons, read from top to bottom with the
// first match winning. Order matters where ranges overlap: the broad row 200000 to 209999 gives
// reason 5 and has to stay below the single codes it contains. Moved to the top, it would turn
// 204078 from reason 11 into 5. The last row ends the table by its reason, 67, which equals the
// number of messages and so is not a reason itself; new rows go above it.
const WiiErrorRange g_wiiErrorToReason[] = {
    {20102, 20109, 27},
    {20111, 20999, 27},
    {20101, 20101, 28},
    {23000, 23999, 28},
    {20110, 20110, 30},
    {29000, 29000, 31},
    {29001, 29001, 32},
    {20100, 20100, 29},
    {50000, 59999, 29},
    {24000, 25999, 35},
    {31000, 31999, 35},
    {60000, 99999, 35},
    {204066, 204066, 13},
    {204042, 204042, 7},
    {204080, 204080, 7},
    {204078, 204078, 11},
    {204074, 204074, 17},
    {204076, 204076, 62},
    {204042, 204042, 7},
    {204080, 204080, 7},
    {204083, 204083, 14},
    {204084, 204084, 15},
    {204085, 204085, 14},
    {204086, 204086, 15},
    {205618, 205618, 18},
    {205625, 205625, 18},
    {204013, 204013, 29},
    {204704, 204704, 23},
    {204901, 204917, 29},
    {204961, 204963, 29},
    {204965, 204973, 29},
    {206710, 206710, 23},
    {207901, 207917, 29},
    {200000, 209999, 5},
    {123456789, 123456789, 22},
    {0, 0, 67},
};

// A reason starts out pending when its code is not zero, so code 0 stands for "no error" and
// blocks nothing in ErrorManager::Set.
ErrorReason::ErrorReason(s32 code) : mi_Code(code), mb_PendingNotification(code != 0) {}

// Also keeps the support code, which later replaces %z in the text, and the silent flag, which is
// only stored here.
ErrorReason::ErrorReason(s32 code, s32 customerCode, bool silent)
    : mi_Code(code), mi_CustomerErrorCode(customerCode), mb_PendingNotification(code != 0), mb_Silent(silent)
{
}

// Copies what describes the error, but works out the pending flag anew instead of copying it.
// ErrorManager::Set relies on this operator when it stores a new reason, so the stored reason
// becomes pending by the assignment itself.
ErrorReason& ErrorReason::operator=(const ErrorReason& other)
{
    mi_Code = other.mi_Code;
    mi_CustomerErrorCode = other.mi_CustomerErrorCode;
    mb_Silent = other.mb_Silent;
    mv_Args = other.mv_Args;
    // The other object's flag is ignored on purpose of this rule: assigning a reason whose text
    // has already been built makes the target pending again, and assigning code 0 makes it not
    // pending.
    mb_PendingNotification = mi_Code != 0;
    return *this;
}

// Arguments are kept as text in the order they are added; the first one fills %1, the second %2.
// Numbers are written in plain decimal without grouping.
void ErrorReason::addArg(s64 number) { mv_Args.push_back(std::to_string(number)); }
void ErrorReason::addArg(const std::string& text) { mv_Args.push_back(text); }

// Replaces the reason's own code by the one whose text is to be shown in its place, as listed in
// SHO_MessageModes. It takes one step per call and does not follow a chain: reason 36 becomes 3
// and the call ends there, although 3 has an entry of its own that leads to 5. The change is
// permanent for this object.
void ErrorReason::followRedirection()
{
    // A code outside the table has no mode. Leaving it as it is avoids reading past the array, and
    // msgTxt handles such a code by itself.
    if (mi_Code < 0 || mi_Code >= SHO_C_NbMessages)
        return;
    const s32 mode = SHO_MessageModes[mi_Code];
    // The three special modes have to be excluded before the value is used as a reason. 65 and 66
    // are also valid table positions, so without the test reason 0 would turn into 65 and reason
    // 25 into 66. 67 would push the code out of range, and every text that is shown as it is would
    // be lost.
    if (mode != SHO_C_NonApplicable && mode != SHO_C_Silent && mode != SHO_C_NbMessages)
        mi_Code = mode;
}

// Looks the text up without redirection or replacement, so the placeholders are still in it. Row 0
// gives the reason's name rather than a sentence. The pointer refers to a string literal and must
// not be freed.
const char* ErrorReason::msgTxt(u32 row) const
{
    // Both parts of the index are checked, because a code of 67 or more would otherwise land in
    // the next row's texts instead of failing visibly. A bad row or code gives an empty string,
    // not null, so the result can be assigned to a std::string directly.
    if (row >= SHO_Row_Count || mi_Code < 0 || mi_Code >= SHO_C_NbMessages)
        return "";
    return SHO_Messages[row * u32(SHO_C_NbMessages) + static_cast<u32>(mi_Code)];
}

// Builds the final text in three steps: redirect the reason, fill the numbered placeholders, then
// fill the support code. The redirection must come first because the text, and with it the set of
// placeholders, depends on the final code. The call is not a plain read: it may change the code
// and it ends the pending state.
void ErrorReason::buildMessageWithArgs(u32 row, std::string& out)
{
    followRedirection();
    out = msgTxt(row);
    // Marks where the next search starts. It moves past each inserted argument, so an argument
    // that itself contains something like "%2" is not taken for a placeholder.
    size_t from = 0;
    // Each argument replaces one occurrence of its own placeholder. A value that appears several
    // times in a text therefore has several numbers and must be added as often: the text of reason
    // 12 uses %1, %2 and %3 for what reads as one name.
    for (size_t n = 1; n <= mv_Args.size(); ++n)
    {
        const std::string placeholder = "%" + std::to_string(n);
        const size_t at = out.find(placeholder, from);
        // The first placeholder that is not found ends the filling, and the remaining arguments
        // are ignored. Surplus arguments are therefore harmless to a text without placeholders.
        // With too few arguments the loop simply ends, and the unfilled placeholders stay visible
        // in the text.
        if (at == std::string::npos)
            break;
        out.replace(at, placeholder.size(), mv_Args[n - 1]);
        // For example, with the text of reason 55 and the arguments "Song" and "Song", %1 is found
        // at position 0, four characters are put in its place and the search for %2 starts at 4.
        from = at + mv_Args[n - 1].size();
    }
    // The support code has its own marker, independent of the arguments and searched from the
    // start of the text. Only the first one is replaced, which gives "Error Code: 204066" for
    // customer code 204066. Texts without the marker are left alone.
    const size_t z = out.find("%z");
    if (z != std::string::npos)
        out.replace(z, 2, std::to_string(mi_CustomerErrorCode));
    // Building the text counts as having told the player. When this object is the one ErrorManager
    // holds, clearing the flag is what lets a later Set store a different reason.
    mb_PendingNotification = false;
}

// Walks the range table and returns the reason of the first row that contains the code. 20101
// gives 28 while 20102 gives 27; 209500 matches only the broad row and gives 5.
s32 ErrorManager::reasonOfCustomerCode(s32 customerCode)
{
    // The end is recognised by the row's reason before its range is compared, so customer code 0
    // does not match the closing row's 0 to 0 and falls through to the unknown reason like any
    // other unlisted code.
    for (const WiiErrorRange* r = g_wiiErrorToReason; r->reason != SHO_C_NbMessages; ++r)
        if (customerCode >= r->lowest && customerCode <= r->highest)
            return r->reason;
    return SHO_C_UnknownReason;
}

// Entry for a raw library code: the support code is obtained from the library first, because the
// range table is written in support codes, not in raw ones.
void ErrorManager::Set(s32 code) { Set(code, ec::EC_GetCustomerSupportCode(code)); }

// Entry for callers that already know the support code. It finds the reason and settles which of
// the two agreement texts applies before anything is stored.
void ErrorManager::Set(s32 code, s32 customerCode)
{
    s32 reason = reasonOfCustomerCode(customerCode);
    // The range table can name only one agreement reason: 204076 gives 62. The choice between 62
    // and 63 depends on the game's edition, which the table cannot express, so it is made here.
    if (reason == SHO_C_MustAcceptAgreementNOE)
    {
        // The edition's letter closes the game code, which the shop title's
        // id carries in its last byte.
        const char edition = static_cast<char>(DLCFile::getShopTitleId() & 0xFF);
        // These three letters select the second agreement text, which speaks of the User Agreement
        // and the system settings. Any other letter keeps the first, so a new edition gets the
        // network services wording unless its letter is added here.
        if (edition == 'E' || edition == 'Y' || edition == 'Z')
            reason = SHO_C_MustAcceptAgreementNOA;
    }
    Set(code, customerCode, reason);
}

// The common end of the other Set forms and of SetDLC, and the place where a reason is stored. The
// raw code serves to recognise repeats; the support code is also kept in the reason for the text.
void ErrorManager::Set(s32 code, s32 customerCode, s32 reason)
{
    const ErrorReason next(reason, customerCode, false);
    // A repeat is dropped when both codes are the same and the new reason compares equal to the
    // stored one. An error reported again on each frame then does not make an already built
    // message pending once more.
    if (code == _lastErrorCode && customerCode == _lastCustomerErrorCode && !(next != _lasterror))
        return;
    // The codes are recorded even when the reason below is not stored, so they describe the latest
    // error reported while _lasterror may still hold an earlier one. Code that reads both must not
    // assume that they belong together.
    _lastErrorCode = code;
    _lastCustomerErrorCode = customerCode;
    // The first reason of a sequence is the one the player sees.
    if (!_lasterror.mb_PendingNotification)
        _lasterror = next;
}

// Translates a result of the add-on storage into a reason. Several results share one: 2, 3 and 4
// are internal errors, and 9, 17 and 21 are failed restores. 0 and 11 both mean that there is
// nothing to report. Negative results reach the default too, so an unexpected value is still
// reported as an error.
s32 ErrorManager::reasonOfStoreResult(s32 result)
{
    switch (result)
    {
    case 0:
    case 11:
        return SHO_C_NoError;
    case 2:
    case 3:
    case 4:
        return SHO_C_SDCard_Internal;
    case 5:
        return SHO_C_SDCard_NoEnoughtSpace;
    case 6:
        return SHO_C_SDCard_NotFound;
    case 7:
        return SHO_C_SDCard_WriteProtected;
    case 8:
        return SHO_C_SDCard_ContentCorrupted;
    case 9:
    case 17:
    case 21:
        return SHO_C_SDCard_CardRestoreFailed;
    case 10:
        return SHO_C_SDCard_SDCorrupted;
    case 12:
        return SHO_C_SDCard_Incompatible;
    case 13:
        return SHO_C_SDCard_NoEnoughtSpaceOnNand;
    case 15:
        return SHO_C_SDCard_InvalidContent;
    case 16:
        return SHO_C_SDCard_NoEnoughtInodesOnNand;
    case 18:
        return SHO_C_SDCard_SDCorrupted_NoSave;
    case 20:
        return SHO_C_SDCard_BannerCorrupted;
    case 22:
        return SHO_C_SDCard_CardBackupFailed;
    case 24:
        return SHO_C_SDCard_CatalogInvalidContent;
    case 25:
        return SHO_C_SDCard_NandCorrupted;
    default:
        return SHO_C_SDCard_Unknown; // 1, 14, 19, 23 and every value above 25
    }
}

// Reports a storage result and appends the arguments that its text needs. The argument, when
// given, takes precedence; otherwise the values come from the storage's own record of its last
// error or from the catalogue. A null argument is allowed.
void ErrorManager::SetDLC(s32 result, const char* argument, s32 catalogueIndex)
{
    const s32 reason = reasonOfStoreResult(result);
    // Results without an error return before anything is touched: the stored reason stays, and so
    // does the storage's record of its last error.
    if (reason == SHO_C_NoError)
        return;
    // Storage results have no support code, so both codes are 0 and the reason is given directly
    // instead of being looked up in the range table.
    Set(0, 0, reason);
    switch (reason)
    {
    // The texts of these reasons have no placeholder, so an argument is not appended even when the
    // caller passes one.
    case SHO_C_SDCard_CopyToNand:
    case SHO_C_SDCard_ContentCorrupted:
    case SHO_C_SDCard_RestoreFailed:
    case SHO_C_SDCard_MovingContent:
        break;
    case SHO_C_SDCard_NoEnoughtSpaceOnNand:
    case SHO_C_SDCard_NoEnoughtSpace:
        if (argument)
            _lasterror.addArg(std::string(argument));
        else
        {
            // The store counts FS blocks; the player sees user blocks of 8.
            const s32 blocks = DLC_GetLastErrorArg();
            // Rounds up, because a partly used user block must be freed whole: 16 FS blocks give
            // 2, 17 give (17 + 7) / 8 = 3. Zero or a negative count is shown as 0.
            _lasterror.addArg(static_cast<s64>(blocks <= 0 ? 0 : (blocks + 7) / 8));
        }
        break;
    case SHO_C_SDCard_InvalidContent:
    {
        // A name from the caller skips the whole catalogue lookup below, which makes the catalogue
        // index irrelevant in that case.
        std::string name = argument ? std::string(argument) : std::string();
        if (!argument)
        {
            s32 index = catalogueIndex;
            // Without an index from the caller, the content is identified by the id the storage
            // recorded, translated to a catalogue position. When no id was recorded, the item the
            // catalogue is currently processing is used. With no catalogue set, the index stays
            // negative and the general word is used.
            if (index < 0 && _contents)
            {
                const s32 contentId = DLC_GetLastContentID();
                index = contentId >= 0 ? _contents->GetOnlineIndexFromContentId(contentId) : _contents->processingIndex();
            }
            name = _contents && index >= 0 && index < _contents->itemCount() ? _contents->itemName(index)
                                                                               : std::string("content");
        }
        // Added twice because the text names the content in two places, as %1 and %2, and each
        // argument fills only one of them.
        _lasterror.addArg(name);
        _lasterror.addArg(name);
        break;
    }
    default:
        // An argument is appended without checking whether the text uses it; buildMessageWithArgs
        // ignores it when there is no %1.
        if (argument)
            _lasterror.addArg(std::string(argument));
        break;
    }
    // Has to come last: the block count and the content id are read from this record above.
    // Clearing it keeps them from being taken for details of the next error.
    DLC_ClearLastErrorInfos();
}

// Appends a number to the stored reason, so it belongs after the Set that stored it. Unlike the
// reason's own addArg, it limits the length of the text.
void ErrorManager::AddArg(s64 value)
{
    std::string text = std::to_string(value);
    // Keeps the first 18 characters, a minus sign included. An s64 can need up to 20, so
    // 1234567890123456789 becomes 123456789012345678; this cuts digits and does not round.
    if (text.size() > 18)
        text.resize(18);
    _lasterror.addArg(text);
}

// Drops the stored reason whether or not its text has been built, together with its arguments, so
// the next Set starts a new sequence.
void ErrorManager::Clear()
{
    _lasterror = ErrorReason();
    // -1 rather than 0, because SetDLC reports with both codes 0: after a clear, its first report
    // must not look like a repeat.
    _lastErrorCode = -1;
    _lastCustomerErrorCode = -1;
}

// Gives the row of SHO_Messages for a language. A language without a row of its own reads English,
// and row 0 is not returned, so the internal names do not reach the player this way. Spanish,
// Italian and Dutch have separate rows although they hold the English text for now; translating
// one means replacing its block in the table, with no change here.
u32 getLanguageIndex(QAN_LANGUAGE language)
{
    switch (language)
    {
    case QAN_LANGUAGE_FRENCH:
        return SHO_Row_French;
    case QAN_LANGUAGE_GERMAN:
        return SHO_Row_German;
    case QAN_LANGUAGE_SPANISH:
        return SHO_Row_Spanish;
    case QAN_LANGUAGE_ITALIAN:
        return SHO_Row_Italian;
    case QAN_LANGUAGE_DUTCH:
        return SHO_Row_Dutch;
    default:
        return SHO_Row_English;
    }
}

} // namespace QAN
